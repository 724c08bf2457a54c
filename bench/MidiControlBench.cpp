#include "plugin/PluginProcessor.h"
#include "presets/FactoryPresets.h"
#include "presets/Preset.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

// The cost of MIDI events on the audio thread: a mapped Control Change, a
// Program Change of a factory preset, and one of a user preset file, which
// lists the presets folder, reads and parses the file and applies it.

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

// A presets folder of state.range(0) user presets under a temporary HOME;
// the last one is recalled.
static void BM_ProgramChangeUserPreset (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const char* previousHome = std::getenv ("HOME");
    const std::string savedHome = previousHome != nullptr ? previousHome : "";
    const auto home = juce::File::createTempFile ("marovel-bench-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    const int numFiles = (int) state.range (0);
    const auto folder = getUserPresetsFolder();
    for (int i = 0; i < numFiles; ++i)
    {
        auto preset = getFactoryPresets()[(size_t) (i % 12)];
        preset.name = "User " + juce::String (i);
        Preset::saveToFile (preset, folder.getChildFile (preset.name + Preset::fileExtension));
    }

    MarovelAudioProcessor processor;
    const auto message = juce::MidiMessage::programChange (1, 12 + numFiles - 1);
    for (auto _ : state)
        processor.handleMidiMessage (message);

    home.deleteRecursively();
    if (previousHome != nullptr)
        setenv ("HOME", savedHome.c_str(), 1);
    else
        unsetenv ("HOME");
}
BENCHMARK (BM_ProgramChangeUserPreset)->Arg (1)->Arg (100);
