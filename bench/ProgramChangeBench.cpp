#include "plugin/PluginProcessor.h"
#include "presets/FactoryPresets.h"
#include "presets/Preset.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

// A Program Change of a user preset on the audio thread: the presets folder is
// listed, the file read and parsed, and the preset applied. The folder holds
// state.range(0) preset files under a temporary HOME; the last one is recalled.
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

    {
        MarovelAudioProcessor processor;
        const auto message = juce::MidiMessage::programChange (1, 12 + numFiles - 1);
        for (auto _ : state)
            processor.handleMidiMessage (message);
    }

    home.deleteRecursively();
    if (previousHome != nullptr)
        setenv ("HOME", savedHome.c_str(), 1);
    else
        unsetenv ("HOME");
}
BENCHMARK (BM_ProgramChangeUserPreset)->Arg (1)->Arg (100)->Arg (1000)->Unit (benchmark::kMicrosecond);
