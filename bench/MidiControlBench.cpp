#include "plugin/PluginProcessor.h"
#include "presets/FactoryPresets.h"

#include <benchmark/benchmark.h>

// The cost of MIDI events on the audio thread: a mapped Control Change and a
// Program Change of a factory preset (a user preset: ProgramChangeBench.cpp).

static void BM_ControlChange (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    MarovelAudioProcessor processor;
    int value = 0;
    for (auto _ : state)
    {
        processor.handleMidiMessage (juce::MidiMessage::controllerEvent (1, 14, value));
        value = (value + 1) & 127;
    }
}
BENCHMARK (BM_ControlChange);

static void BM_ProgramChangeFactory (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    MarovelAudioProcessor processor;
    int program = 0;
    for (auto _ : state)
    {
        processor.handleMidiMessage (juce::MidiMessage::programChange (1, program));
        program = (program + 1) % 12;
    }
}
BENCHMARK (BM_ProgramChangeFactory);
