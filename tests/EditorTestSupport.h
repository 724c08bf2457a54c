#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

// Small helpers for the editor tests: component snapshots (no display needed),
// PNG output for a person to look at, and colour comparison with a tolerance.
namespace editortest
{
inline juce::Image snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

// The image drawn over an opaque colour, as it would appear over the editor.
inline juce::Image over (const juce::Image& image, juce::Colour background)
{
    juce::Image composed (juce::Image::ARGB, image.getWidth(), image.getHeight(), false);
    juce::Graphics g (composed);
    g.fillAll (background);
    g.drawImageAt (image, 0, 0);
    return composed;
}

// Writes the image as <build>/test-output/<name>.png.
inline void writePng (const juce::Image& image, const juce::String& name)
{
    const juce::File folder (MAROVEL_TEST_OUTPUT_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();

    juce::FileOutputStream out (file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
}

// True when every channel (alpha included) is within the tolerance.
inline bool isNear (juce::Colour actual, juce::Colour expected, int tolerance)
{
    return std::abs ((int) actual.getRed() - (int) expected.getRed()) <= tolerance
        && std::abs ((int) actual.getGreen() - (int) expected.getGreen()) <= tolerance
        && std::abs ((int) actual.getBlue() - (int) expected.getBlue()) <= tolerance
        && std::abs ((int) actual.getAlpha() - (int) expected.getAlpha()) <= tolerance;
}

inline std::string describe (juce::Colour colour)
{
    return colour.toDisplayString (true).toStdString();
}

// Finds the direct children of a given type, in child order.
template <typename ComponentType>
juce::Array<ComponentType*> childrenOfType (juce::Component& parent)
{
    juce::Array<ComponentType*> found;
    for (auto* child : parent.getChildren())
        if (auto* typed = dynamic_cast<ComponentType*> (child))
            found.add (typed);
    return found;
}
} // namespace editortest
