#include "engine/AlgorithmSlots.h"
#include "engine/ReverbEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

// Cost of one ReverbEngine::processSample at 48 kHz on noise input.
// Arguments: the "algo" choice index, and 1 to run the octave stage (Dual) in front.
static void BM_ReverbEngineProcessSample (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    auto engine = std::make_unique<ReverbEngine>();
    EngineParameters p;
    p.algo = (std::int32_t) state.range (0);
    p.octaveEnabled = state.range (1) != 0;
    p.octaveMode = 2;
    engine->setSpillTiming (true, 80.0f, 800.0f);
    engine->setParameters (p);
    engine->prepare (48000.0f);

    float l = 0.0f, r = 0.0f;
    // Past the switch away from the slot that prepare leaves current.
    for (int i = 0; i < 48000; ++i)
        engine->processSample (0.0f, 0.0f, l, r);

    std::uint32_t seed = 1;
    for (auto _ : state)
    {
        seed = seed * 1664525u + 1013904223u;
        const float x = (float) (seed >> 9) * (1.0f / 8388608.0f) - 0.5f;
        engine->processSample (x, -x, l, r);
        benchmark::DoNotOptimize (l);
        benchmark::DoNotOptimize (r);
    }
    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (BM_ReverbEngineProcessSample)
    ->ArgsProduct ({ benchmark::CreateDenseRange (0, algorithmSlotCount - 1, 1), { 0 } })
    ->Args ({ 0, 1 })
    ->Args ({ 3, 1 });
