#include "plugin/PluginProcessor.h"

// MIDI Control Change and Program Change handling. Until the MIDI map exists
// every event is ignored.
void MarovelAudioProcessor::handleMidiMessage (const juce::MidiMessage&)
{
}
