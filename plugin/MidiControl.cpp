#include "plugin/PluginProcessor.h"

#include "plugin/ParameterLayout.h"
#include "presets/FactoryPresets.h"
#include "presets/Preset.h"

namespace
{
// The Control Change map. A continuous controller sets value / 127; a switch
// is on from 64 up. Every other controller number is ignored.
struct ControllerMapping
{
    int controller;
    const char* prefix;  // engine ID prefix, or "" for a global parameter
    const char* id;
    bool isSwitch;
};

const ControllerMapping controllerMap[] = {
    { 7,   "",                      paramids::masterLevel,  false },
    { 14,  paramids::engineAPrefix, paramids::decay,        false },
    { 15,  paramids::engineAPrefix, paramids::pot1,         false },
    { 16,  paramids::engineAPrefix, paramids::pot2,         false },
    { 17,  paramids::engineAPrefix, paramids::wet,          false },
    { 18,  paramids::engineBPrefix, paramids::decay,        false },
    { 19,  paramids::engineBPrefix, paramids::pot1,         false },
    { 20,  paramids::engineBPrefix, paramids::pot2,         false },
    { 21,  paramids::engineBPrefix, paramids::wet,          false },
    { 22,  paramids::engineAPrefix, paramids::dry,          false },
    { 23,  paramids::engineBPrefix, paramids::dry,          false },
    { 102, paramids::engineAPrefix, paramids::enable,       true },
    { 103, paramids::engineBPrefix, paramids::enable,       true },
    { 104, "",                      paramids::masterBypass, true },
    { 105, "",                      paramids::routing,      true },  // off parallel, on series
    { 106, "",                      paramids::spillover,    true },
};
} // namespace

void MarovelAudioProcessor::lookUpMidiTargets()
{
    midiChannelValue = parameters.getRawParameterValue (paramids::midiChannel);
    jassert (midiChannelValue != nullptr);

    for (const auto& mapping : controllerMap)
    {
        auto& target = controllerTargets[(size_t) mapping.controller];
        target.parameter = parameters.getParameter (engineParameterId (mapping.prefix, mapping.id));
        target.isSwitch = mapping.isSwitch;
        jassert (target.parameter != nullptr);
    }
}

void MarovelAudioProcessor::handleMidiMessage (const juce::MidiMessage& message)
{
    // "Omni (All Channels)" is 0; system messages report channel 0 and so pass
    // only in omni, where they are then ignored as neither CC nor PC.
    const int channel = choiceIndex (midiChannelValue->load());
    if (channel > 0 && message.getChannel() != channel)
        return;

    if (message.isProgramChange())
    {
        recallProgram (message.getProgramChangeNumber());
        return;
    }

    if (message.isController())
    {
        const auto controller = (size_t) message.getControllerNumber();
        if (controller >= controllerTargets.size())
            return;
        const auto& target = controllerTargets[controller];
        if (target.parameter == nullptr)
            return;

        // The parameter maps the normalised value through its own range and step.
        const int value = message.getControllerValue();
        const float normalised = target.isSwitch ? (value >= 64 ? 1.0f : 0.0f) : (float) value / 127.0f;
        target.parameter->setValueNotifyingHost (normalised);
    }
}

void MarovelAudioProcessor::recallProgram (int program)
{
    // Runs on the audio thread: the first call may build the factory list, and a
    // user preset is listed, read and parsed here. The reader refuses anything
    // but a small regular file, so a stray pipe or huge file cannot stall it;
    // the folder was located once, at construction.
    const auto& factoryPresets = getFactoryPresets();
    const int numFactoryPresets = (int) factoryPresets.size();
    if (program >= 0 && program < numFactoryPresets)
    {
        Preset::applyToParameters (factoryPresets[(size_t) program], *this);
        return;
    }

    if (! userPresetsFolder.isDirectory())
        userPresetsFolder.createDirectory();
    const auto file = findUserPresetFile (userPresetsFolder, program - numFactoryPresets);
    if (file == juce::File())
        return;

    Preset preset;
    if (Preset::loadFromFile (file, preset))
        Preset::applyToParameters (preset, *this);
}
