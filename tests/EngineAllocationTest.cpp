/*
 * Drives a dual reverb engine through a scripted run of parameter changes and counts every heap
 * allocation made while it processes samples, expecting none at all. The engine is created and
 * prepared before counting starts, so only the per-block and per-sample work is measured. Two
 * flags confirm that the script really reached the ghost and drain paths, since otherwise a count
 * of zero would prove little.
 */
#include "AllocationCounter.h"
#include "EngineTestSupport.h"

#include "engine/DualReverbEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

using namespace enginetest;

// Everything the processor does per block and per sample, through every kind
// of transition the engines have, must run without a single allocation.
TEST (EngineAllocation, PerBlockAndPerSampleWorkAllocatesNothing)
{
    // Denormal flushing is switched on, so that decaying tails do not slow the long run.
    juce::ScopedNoDenormals noDenormals;
    auto dual = std::make_unique<DualReverbEngine>();
    // Prepared outside the counting scope, so any allocation made while preparing is not counted.
    dual->prepare (48000.0f);

    // One script step: spillover on or off with its tail time, each engine's algorithm choice and
    // on switch, the routing, and the octave stage.
    struct Block
    {
        bool spill;
        float tailSeconds;
        int algoA, algoB;
        bool onA, onB;
        int routing;
        bool octave;
    };
    // Spill switches (ghosts), crossfade switches, switch-offs with and
    // without a tail (drains and restores), switch-on during a drain, the
    // octave stage on and off, both routings.
    const Block script[] = {
        { true, 1.0f, 0, 3, true, true, 0, false },
        { true, 1.0f, 1, 3, true, true, 0, true },
        { true, 1.0f, 0, 4, true, true, 1, true },
        { true, 1.0f, 0, 4, false, true, 1, false },
        { true, 1.0f, 2, 4, true, false, 0, false },
        { false, 0.0f, 3, 4, true, true, 0, true },
        { false, 0.0f, 0, 12, true, true, 0, false },
        { false, 0.0f, 0, 12, false, false, 1, false },
        { true, 0.6f, 0, 3, true, true, 0, true },
        { true, 0.0f, 5, 3, false, true, 0, false },
        { true, 2.0f, 0, 3, true, true, 0, false },
    };

    Noise noise;
    bool sawGhost = false, sawDrain = false;
    std::size_t allocations = 0;
    {
        // Counts allocations only while this scope is open.
        ScopedAllocationCount count;
        // The three rounds repeat the script, so the change from the last block back to the first
        // is exercised as well.
        for (int round = 0; round < 3; ++round)
            for (const auto& b : script)
            {
                // The spillover takes its tail in milliseconds. The 80 is passed unchanged on
                // every block.
                dual->setSpillover (b.spill, 80.0f, b.tailSeconds * 1000.0f);
                for (auto [engine, algo, on] : { std::tuple { &dual->engineA, b.algoA, b.onA },
                                                 std::tuple { &dual->engineB, b.algoB, b.onB } })
                {
                    EngineParameters p;
                    p.algo = algo;
                    p.enabled = on;
                    // A tail is given only while spillover is on and the tail time is positive.
                    // For example, 1 s gives log 2 / log 20 ≈ 0.231.
                    p.tail = b.spill && b.tailSeconds > 0.0f ? tailFor (b.tailSeconds) : 0.0f;
                    p.octaveEnabled = b.octave;
                    engine->setParameters (p);
                }
                dual->seriesRouting = b.routing;
                // 24000 samples are half a second at 48 kHz, which gives crossfades, ghosts and
                // drains time to run.
                for (int i = 0; i < 24000; ++i)
                {
                    float l, r;
                    dual->processSample (noise.next(), noise.next(), l, r);
                    // Records whether any ghost or drain gain ever rose above zero, as proof that
                    // those paths ran while allocations were being counted.
                    sawGhost = sawGhost || dual->engineA.bank.ghostGain > 0.0f || dual->engineB.bank.ghostGain > 0.0f;
                    sawDrain = sawDrain || dual->engineA.bank.tailGain > 0.0f || dual->engineB.bank.tailGain > 0.0f;
                }
            }
        allocations = count.count();
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_TRUE (sawGhost);
    EXPECT_TRUE (sawDrain);
}
