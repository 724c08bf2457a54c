#include "editor/EditorFonts.h"

#include "editor/FontCompat.h"

#if MAROVEL_HAS_BINARY_DATA
 #include "MarovelBinaryData.h"
#endif

namespace
{
// On Linux JUCE hands back a typeface object even for bytes FreeType cannot
// read; such a face has no family name and draws nothing, so it counts as none.
juce::Typeface::Ptr typefaceFromMemory (const void* data, int size)
{
    if (data == nullptr || size <= 0)
        return nullptr;

    auto typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
    return (typeface != nullptr && typeface->getName().isNotEmpty()) ? typeface : nullptr;
}

// The decoded faces, made on first use and released with JUCE's other
// shutdown-time objects when the application ends (like JUCE's own typeface
// cache), so that their glyph caches are gone before leak checks run.
class EmbeddedTypefaces : private juce::DeletedAtShutdown
{
public:
    EmbeddedTypefaces() = default;
    ~EmbeddedTypefaces() override { clearSingletonInstance(); }

    juce::Typeface::Ptr rokkitt()
    {
        const juce::ScopedLock sl (lock);

        if (! rokkittMade)
        {
           #if MAROVEL_HAS_BINARY_DATA
            rokkittBlack = typefaceFromMemory (MarovelBinaryData::RokkittBlack_ttf,
                                               MarovelBinaryData::RokkittBlack_ttfSize);
           #endif
            rokkittMade = true;
        }

        return rokkittBlack;
    }

    // Both Ubuntu faces are made together, whichever is asked for first.
    juce::Typeface::Ptr ubuntu (bool bold)
    {
        const juce::ScopedLock sl (lock);

        if (! ubuntuMade)
        {
           #if MAROVEL_HAS_BINARY_DATA
            ubuntuRegular = typefaceFromMemory (MarovelBinaryData::UbuntuRegular_ttf,
                                                MarovelBinaryData::UbuntuRegular_ttfSize);
            ubuntuBold = typefaceFromMemory (MarovelBinaryData::UbuntuBold_ttf,
                                             MarovelBinaryData::UbuntuBold_ttfSize);
           #endif
            ubuntuMade = true;
        }

        return bold ? ubuntuBold : ubuntuRegular;
    }

    JUCE_DECLARE_SINGLETON (EmbeddedTypefaces, false)

private:
    juce::CriticalSection lock;
    juce::Typeface::Ptr rokkittBlack, ubuntuRegular, ubuntuBold;
    bool rokkittMade = false, ubuntuMade = false;

    JUCE_DECLARE_NON_COPYABLE (EmbeddedTypefaces)
};

JUCE_IMPLEMENT_SINGLETON (EmbeddedTypefaces)
} // namespace

juce::Typeface::Ptr getRokkittTypeface()
{
    return EmbeddedTypefaces::getInstance()->rokkitt();
}

juce::Typeface::Ptr getUbuntuTypeface (bool bold)
{
    return EmbeddedTypefaces::getInstance()->ubuntu (bold);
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
