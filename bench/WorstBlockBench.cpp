#include "plugin/ParameterLayout.h"
#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

// The worst audio block of a script of algorithm switches, next to the steady
// block, for the whole processor at 48 kHz with 64-sample blocks. Every event
// block runs after other work has evicted the caches, as in a busy host.
//
// The script runs the same blocks in every pass. A busy machine preempts some
// block of every pass at random, while the code's own costly blocks come back
// at the same place in each pass: so each block's cost is its least over the
// passes, and the worst block is the largest of those.
namespace
{
constexpr int blockLength = 64;
constexpr double rate = 48000.0;

struct ScriptRunner
{
    MarovelAudioProcessor processor;
    juce::AudioBuffer<float> buffer { 2, blockLength };
    juce::MidiBuffer midi;
    juce::Random random { 1 };
    std::vector<char> evictor = std::vector<char> (64u << 20);
    std::vector<double> blockMicros;  // this pass, in block order
    std::size_t steadyBegin = 0, steadyEnd = 0;

    ScriptRunner() { processor.prepareToPlay (rate, blockLength); }

    void set (const char* id, float value)
    {
        auto* p = processor.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    void block()
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockLength; ++i)
                buffer.setSample (ch, i, random.nextFloat() - 0.5f);
        const auto start = std::chrono::steady_clock::now();
        processor.processBlock (buffer, midi);
        const auto end = std::chrono::steady_clock::now();
        midi.clear();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        blockMicros.push_back (std::chrono::duration<double, std::micro> (end - start).count());
    }

    void run (double seconds)
    {
        for (int n = 0, blocks = int (seconds * rate / blockLength); n < blocks; ++n)
            block();
    }

    void evictCaches()
    {
        std::memset (evictor.data(), (int) (evictor[0] + 1), evictor.size());
        benchmark::ClobberMemory();
    }

    // One pass of the script; both engines start on "Cathedral" (choice 3).
    void script()
    {
        blockMicros.clear();
        random.setSeed (1);
        set ("spillover", 1.0f);
        set ("spill_tail_ms", 500.0f);
        set ("a_enable", 1.0f);
        set ("b_enable", 1.0f);
        set ("a_algo", 3.0f);
        set ("b_algo", 3.0f);
        run (1.5);
        steadyBegin = blockMicros.size();
        run (0.3);
        steadyEnd = blockMicros.size();

        evictCaches();
        set ("a_algo", 1.0f);      // spill switch away from Cathedral
        run (0.5);

        set ("a_algo", 3.0f);
        run (0.5);
        set ("spillover", 0.0f);
        evictCaches();
        set ("a_algo", 0.0f);      // crossfade; its end restores Cathedral
        run (0.5);

        set ("a_algo", 3.0f);
        run (0.5);
        evictCaches();
        set ("a_enable", 0.0f);    // switch-off without spillover
        run (0.3);
        set ("a_enable", 1.0f);
        set ("spillover", 1.0f);
        run (0.5);

        evictCaches();
        set ("a_enable", 0.0f);    // switch-off with spillover: the drain's end restores
        run (3.0);
        set ("a_enable", 1.0f);
        run (0.5);

        set ("a_algo", 3.0f);
        set ("b_algo", 3.0f);
        run (1.0);
        evictCaches();
        midi.addEvent (juce::MidiMessage::programChange (1, 1), 0);  // Spring and Plate
        run (0.5);
    }
};
} // namespace

static void BM_WorstBlockOfSwitchScript (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ScriptRunner runner;
    runner.script();  // the first pass leaves both engines where every later pass starts
    std::vector<double> leastMicros;
    for (auto _ : state)
    {
        runner.script();
        if (leastMicros.empty())
            leastMicros = runner.blockMicros;
        for (std::size_t i = 0; i < leastMicros.size(); ++i)
            leastMicros[i] = std::min (leastMicros[i], runner.blockMicros[i]);
    }
    std::vector<double> steady (leastMicros.begin() + (long) runner.steadyBegin,
                                leastMicros.begin() + (long) runner.steadyEnd);
    std::nth_element (steady.begin(), steady.begin() + (long) steady.size() / 2, steady.end());
    const double steadyMedian = steady[steady.size() / 2];
    const double worstBlock = *std::max_element (leastMicros.begin(), leastMicros.end());
    state.counters["steady_block_us"] = steadyMedian;
    state.counters["worst_block_us"] = worstBlock;
    state.counters["worst_over_steady"] = worstBlock / steadyMedian;
}
BENCHMARK (BM_WorstBlockOfSwitchScript)->Iterations (9)->Unit (benchmark::kMillisecond);
