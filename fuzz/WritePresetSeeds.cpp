// Writes the JSON text of every factory preset into the folder given as the
// only argument, one file each, as seeds for the preset reader's fuzz target.
#include "presets/FactoryPresets.h"

#include <cstdio>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    if (! folder.createDirectory())
        return 1;

    int index = 0;
    for (const auto& preset : getFactoryPresets())
        if (! folder.getChildFile ("factory-" + juce::String (++index).paddedLeft ('0', 2) + ".marovel")
                  .replaceWithText (Preset::toJson (preset), false, false, nullptr))
            return 1;
    return 0;
}
