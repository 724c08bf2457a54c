#include "editor/EditorFonts.h"

#include "editor/FontCompat.h"

#if MAROVEL_HAS_BINARY_DATA
 #include "MarovelBinaryData.h"
#endif

namespace
{
// On Linux JUCE hands back a typeface object even for bytes FreeType cannot
// read; such a face has no family name and draws nothing, so it counts as none.
juce::Typeface::Ptr typefaceFromMemory (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return nullptr;

    auto typeface = juce::Typeface::createSystemTypefaceFor (data, size);
    return (typeface != nullptr && typeface->getName().isNotEmpty()) ? typeface : nullptr;
}

struct UbuntuFaces
{
    juce::Typeface::Ptr regular, bold;
};

const UbuntuFaces& ubuntuFaces()
{
    static const UbuntuFaces faces = []
    {
        UbuntuFaces made;
       #if MAROVEL_HAS_BINARY_DATA
        made.regular = typefaceFromMemory (MarovelBinaryData::UbuntuRegular_ttf,
                                           (size_t) MarovelBinaryData::UbuntuRegular_ttfSize);
        made.bold = typefaceFromMemory (MarovelBinaryData::UbuntuBold_ttf,
                                        (size_t) MarovelBinaryData::UbuntuBold_ttfSize);
       #endif
        return made;
    }();
    return faces;
}
} // namespace

juce::Typeface::Ptr getRokkittTypeface()
{
    static const juce::Typeface::Ptr face = []() -> juce::Typeface::Ptr
    {
       #if MAROVEL_HAS_BINARY_DATA
        return typefaceFromMemory (MarovelBinaryData::RokkittBlack_ttf,
                                   (size_t) MarovelBinaryData::RokkittBlack_ttfSize);
       #else
        return nullptr;
       #endif
    }();
    return face;
}

juce::Typeface::Ptr getUbuntuTypeface (bool bold)
{
    const auto& faces = ubuntuFaces();
    return bold ? faces.bold : faces.regular;
}

juce::Font getRokkittFont (float height)
{
    if (auto face = getRokkittTypeface())
        return fontcompat::fontOn (face, height);

    return fontcompat::namedFont ("Rokkitt", height, true);
}

juce::Font getUbuntuFont (float height, bool bold)
{
    if (auto face = getUbuntuTypeface (bold))
        return fontcompat::fontOn (face, height);

    return fontcompat::namedFont ("Ubuntu", height, bold);
}
