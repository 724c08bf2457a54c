#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
// Blocks of 256 samples of noise through a prepared processor, one per iteration.
void processNoiseBlocks (benchmark::State& state, MarovelAudioProcessor& processor)
{
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    juce::Random random (1);
    for (int i = 0; i < 400; ++i)  // past the switch away from the algorithms prepare leaves current
        processor.processBlock (buffer, midi);
    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.SetItemsProcessed (state.iterations() * 256);
}
} // namespace

// One audio block of the whole processor at 48 kHz, 256 samples, default parameters.
static void BM_ProcessBlock (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    MarovelAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    processNoiseBlocks (state, processor);
}
BENCHMARK (BM_ProcessBlock);

// The same block with both engines on one algorithm ("algo" choice index given
// as the argument) and both octave stages on in Dual mode: the dearest setting.
static void BM_ProcessBlockBothEnginesAndOctaves (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    MarovelAudioProcessor processor;
    for (const auto* id : { "a_algo", "b_algo" })
        processor.parameters.getParameter (id)->setValueNotifyingHost (
            processor.parameters.getParameter (id)->convertTo0to1 ((float) state.range (0)));
    for (const auto* id : { "a_oct_enable", "b_oct_enable" })
        processor.parameters.getParameter (id)->setValueNotifyingHost (1.0f);
    for (const auto* id : { "a_oct_mode", "b_oct_mode" })
        processor.parameters.getParameter (id)->setValueNotifyingHost (
            processor.parameters.getParameter (id)->convertTo0to1 (2.0f));
    processor.prepareToPlay (48000.0, 256);
    processNoiseBlocks (state, processor);
}
BENCHMARK (BM_ProcessBlockBothEnginesAndOctaves)->DenseRange (0, 12);

BENCHMARK_MAIN();
