/*
 * Times each reverb algorithm and the octave generator per sample with Google Benchmark. The
 * template runAlgorithm prepares one algorithm at 48 kHz and gives it the same fixed settings as
 * every other algorithm, so their timings compare. Each iteration then feeds it one fixed stereo
 * noise block, sample by sample, and its outputs are summed so the compiler keeps the work. The
 * octave benchmark follows the same pattern, but feeds a share of each output sample back in as
 * the next sample's feedback.
 */
#include "engine/algorithms/BloomReverb.h"
#include "engine/algorithms/CathedralReverb.h"
#include "engine/algorithms/CloudReverb.h"
#include "engine/algorithms/DividedReverb.h"
#include "engine/algorithms/EphemeralReverb.h"
#include "engine/algorithms/ExpandReverb.h"
#include "engine/algorithms/HallReverb.h"
#include "engine/algorithms/InfiniteReverb.h"
#include "engine/algorithms/ModulationReverb.h"
#include "engine/algorithms/PlateReverb.h"
#include "engine/algorithms/RoomReverb.h"
#include "engine/algorithms/SpiralReverb.h"
#include "engine/algorithms/SpringReverb.h"
#include "engine/dsp/OctaveGenerator.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

// Per-sample cost of the leaf DSP at 48 kHz, on blocks of 256 samples of noise,
// with denormals flushed as in the audio callback.
namespace
{
constexpr int blockLength = 256;

// A fixed seed gives the same block on every run, so timings compare across runs. The values lie
// in -0.5 to 0.5.
std::vector<float> noiseBlock (unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    std::vector<float> v (blockLength);
    for (auto& x : v)
        x = dist (rng);
    return v;
}

template <typename Algorithm>
void runAlgorithm (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    // The algorithm is allocated on the heap, so its size does not weigh on this function's stack.
    auto algorithm = std::make_unique<Algorithm>();
    // The setters below use one value set for every algorithm, so only the algorithm differs
    // between benchmarks.
    algorithm->prepare (48000.0f);
    algorithm->setDecay (0.7f);
    algorithm->setPot1 (0.5f);
    algorithm->setPot2 (0.5f);
    algorithm->setWet (0.5f);
    algorithm->setDry (1.0f);
    algorithm->setPredelay (0.3f);
    algorithm->setDamping (0.5f);
    // Different seeds make the two channels differ, so no stereo path sees identical inputs.
    const auto left = noiseBlock (1), right = noiseBlock (2);
    float sum = 0.0f;
    // The algorithm's state carries over between iterations, so the tail keeps building while the
    // same 256 samples repeat.
    for (auto _ : state)
    {
        for (int i = 0; i < blockLength; ++i)
        {
            float l, r;
            algorithm->process (left[(size_t) i], right[(size_t) i], l, r);
            // The outputs would otherwise go unused; summing them and passing sum to DoNotOptimize
            // keeps the process calls from being dropped.
            sum += l + r;
        }
        benchmark::DoNotOptimize (sum);
    }
    // Items are samples, so the reported rate is samples per second: 1000 iterations count 256000
    // items.
    state.SetItemsProcessed (state.iterations() * blockLength);
}
} // namespace

// Each registration instantiates runAlgorithm for one algorithm type under its own benchmark name.
static void BM_SpringReverbPerSample (benchmark::State& state) { runAlgorithm<SpringReverb> (state); }
BENCHMARK (BM_SpringReverbPerSample);

static void BM_CathedralReverbPerSample (benchmark::State& state) { runAlgorithm<CathedralReverb> (state); }
BENCHMARK (BM_CathedralReverbPerSample);

static void BM_CloudReverbPerSample (benchmark::State& state) { runAlgorithm<CloudReverb> (state); }
BENCHMARK (BM_CloudReverbPerSample);

static void BM_EphemeralReverbPerSample (benchmark::State& state) { runAlgorithm<EphemeralReverb> (state); }
BENCHMARK (BM_EphemeralReverbPerSample);

static void BM_InfiniteReverbPerSample (benchmark::State& state) { runAlgorithm<InfiniteReverb> (state); }
BENCHMARK (BM_InfiniteReverbPerSample);

static void BM_ExpandReverbPerSample (benchmark::State& state) { runAlgorithm<ExpandReverb> (state); }
BENCHMARK (BM_ExpandReverbPerSample);

static void BM_PlateReverbPerSample (benchmark::State& state) { runAlgorithm<PlateReverb> (state); }
BENCHMARK (BM_PlateReverbPerSample);

static void BM_RoomReverbPerSample (benchmark::State& state) { runAlgorithm<RoomReverb> (state); }
BENCHMARK (BM_RoomReverbPerSample);

static void BM_SpiralReverbPerSample (benchmark::State& state) { runAlgorithm<SpiralReverb> (state); }
BENCHMARK (BM_SpiralReverbPerSample);

static void BM_DividedReverbPerSample (benchmark::State& state) { runAlgorithm<DividedReverb> (state); }
BENCHMARK (BM_DividedReverbPerSample);

static void BM_HallReverbPerSample (benchmark::State& state) { runAlgorithm<HallReverb> (state); }
BENCHMARK (BM_HallReverbPerSample);

static void BM_ModulationReverbPerSample (benchmark::State& state) { runAlgorithm<ModulationReverb> (state); }
BENCHMARK (BM_ModulationReverbPerSample);

static void BM_BloomReverbPerSample (benchmark::State& state) { runAlgorithm<BloomReverb> (state); }
BENCHMARK (BM_BloomReverbPerSample);

// The octave stage in Dual mode (both octaves computed) with feedback on.
static void BM_OctaveGeneratorPerSample (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    auto octave = std::make_unique<OctaveGenerator>();
    octave->prepare (48000.0f);
    octave->enabled = true;
    octave->mode = 2;
    octave->level = 0.5f;
    octave->dry = 1.0f;
    octave->feedback = 0.5f;
    const auto left = noiseBlock (3), right = noiseBlock (4);
    // feedback starts at zero, so the first sample runs with no fed-back signal.
    float sum = 0.0f, feedback = 0.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < blockLength; ++i)
        {
            float l, r;
            octave->process (left[(size_t) i], right[(size_t) i], feedback, l, r);
            // A quarter of the summed stereo output goes back in on the next sample, so the
            // feedback path carries signal. An output pair of 0.3 and 0.1 gives 0.1.
            feedback = 0.25f * (l + r);
            sum += l + r;
        }
        benchmark::DoNotOptimize (sum);
    }
    state.SetItemsProcessed (state.iterations() * blockLength);
}
BENCHMARK (BM_OctaveGeneratorPerSample);
