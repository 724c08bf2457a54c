#pragma once

#include <juce_core/juce_core.h>

// JUCE's JSON and XML parsers recurse once per nesting level, so a text of a
// few tens of thousands of '[' or '<a>' overflows the stack of the thread that
// parses it, long before any size limit is reached. Everything this program
// reads (saved state, preset files, version documents) is a few levels deep,
// so a text nesting deeper than maxTextNesting is refused before it is parsed.
//
// The scanners follow the parsers' own reading closely enough that they never
// see less nesting than the parser would build: brackets and tags inside
// strings, quoted attribute values, comments and CDATA do not count. Where the
// parser would stop at an error, what follows does not matter.
namespace marovel
{
inline constexpr int maxTextNesting = 64;

enum class TextSyntax
{
    json,
    xml
};

namespace detail
{
using TextPointer = juce::String::CharPointerType;

inline bool startsWith (TextPointer p, const char* prefix)
{
    for (; *prefix != 0; ++prefix)
        if (p.isEmpty() || p.getAndAdvance() != (juce::juce_wchar) *prefix)
            return false;
    return true;
}

// Moves past the next `terminator`, or to the end of the text.
inline void skipPast (TextPointer& p, const char* terminator)
{
    while (! p.isEmpty() && ! startsWith (p, terminator))
        p.getAndAdvance();
    for (auto t = terminator; *t != 0 && ! p.isEmpty(); ++t)
        p.getAndAdvance();
}

// Strings open with either quote, as in JUCE's parser, and end at the same
// quote or at the end of the text. getAndAdvance, unlike ++, stops at the
// terminator even after a broken UTF-8 sequence.
inline bool jsonNestsDeeperThan (const juce::String& text, int maxDepth)
{
    int depth = 0;
    juce::juce_wchar openQuote = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (openQuote != 0)
        {
            if (c == '\\' && ! p.isEmpty())
                p.getAndAdvance();
            else if (c == openQuote)
                openQuote = 0;
        }
        else if (c == '"' || c == '\'')
        {
            openQuote = c;
        }
        else if (c == '{' || c == '[')
        {
            if (++depth > maxDepth)
                return true;
        }
        else if (c == '}' || c == ']')
        {
            --depth;
        }
    }
    return false;
}

// Counts open elements: a start tag opens one unless it ends with "/>", an end
// tag closes one. Comments, processing instructions and CDATA hold no tags; a
// declaration such as DOCTYPE runs to its matching '>'.
inline bool xmlNestsDeeperThan (const juce::String& text, int maxDepth)
{
    int depth = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        if (p.getAndAdvance() != '<')
            continue;

        if (startsWith (p, "!--"))
        {
            skipPast (p, "-->");
        }
        else if (startsWith (p, "![CDATA["))
        {
            skipPast (p, "]]>");
        }
        else if (startsWith (p, "?"))
        {
            skipPast (p, "?>");
        }
        else if (startsWith (p, "!"))
        {
            for (int open = 1; open > 0 && ! p.isEmpty();)
            {
                const auto c = p.getAndAdvance();
                open += c == '<' ? 1 : (c == '>' ? -1 : 0);
            }
        }
        else if (startsWith (p, "/"))
        {
            --depth;
            skipPast (p, ">");
        }
        else
        {
            if (++depth > maxDepth)
                return true;

            juce::juce_wchar previous = 0;
            while (! p.isEmpty())
            {
                const auto c = p.getAndAdvance();
                if (c == '"' || c == '\'')
                {
                    while (! p.isEmpty() && p.getAndAdvance() != c) {}
                }
                else if (c == '>')
                {
                    if (previous == '/')
                        --depth;
                    break;
                }
                previous = c;
            }
        }
    }
    return false;
}
} // namespace detail

// True when the text nests objects and arrays (JSON) or elements (XML) more
// than maxDepth levels deep.
inline bool nestsDeeperThan (const juce::String& text, TextSyntax syntax, int maxDepth = maxTextNesting)
{
    return syntax == TextSyntax::json ? detail::jsonNestsDeeperThan (text, maxDepth)
                                      : detail::xmlNestsDeeperThan (text, maxDepth);
}
} // namespace marovel
