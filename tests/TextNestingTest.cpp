/*
 * Checks the nesting-depth test on JSON and XML with a limit of 3. A text counts as too deep only
 * when a real fourth level opens. Brackets and tags inside strings, attribute values, comments and
 * CDATA neither add a level nor close one. Each table row pairs a text and its syntax with the
 * expected verdict, and one loop checks every row.
 */
#include "common/TextNesting.h"

#include <gtest/gtest.h>

namespace
{
using marovel::TextSyntax;

// Builds the long single-character runs used for the 50000-bracket and 30000-tag rows.
juce::String repeated (const char* text, int times) { return juce::String::repeatedString (text, times); }

struct NestingCase
{
    const char* name;
    TextSyntax syntax;
    juce::String text;
    bool tooDeep;
};

// Limit 3 throughout: "too deep" means a fourth level. Brackets and tags that
// the parser would not open (inside strings, attribute values, comments, CDATA)
// neither count nor cancel a real level.
TEST (TextNesting, CountsOnlyWhatTheParserWouldOpen)
{
    // In json_closers_in_strings_cancel_nothing, the three closing brackets inside the string
    // leave the outer bracket open. The [[[1]]] that follows therefore reaches depth 4, and the
    // row expects true.
    const NestingCase cases[] = {
        { "json_at_limit", TextSyntax::json, "[[[1]]]", false },
        { "json_over_limit", TextSyntax::json, "[{\"a\":[[1]]}]", true },
        { "json_siblings", TextSyntax::json, "[[[1]],[[2]],[[3]]]", false },
        { "json_brackets_in_strings", TextSyntax::json, "[\"[[[[\",'{{{{']", false },
        { "json_closers_in_strings_cancel_nothing", TextSyntax::json, "[\"]]]\",[[[1]]]]", true },
        { "json_escaped_quote", TextSyntax::json, "[\"\\\"]]]\",[[[1]]]]", true },
        { "json_fifty_thousand", TextSyntax::json, repeated ("[", 50000), true },
        { "xml_at_limit", TextSyntax::xml, "<a><b><c/></b></a>", false },
        { "xml_over_limit", TextSyntax::xml, "<a><b><c><d/></c></b></a>", true },
        { "xml_self_closing_siblings", TextSyntax::xml, "<a><b/><b/><b/><b/><b/></a>", false },
        { "xml_declaration_and_doctype", TextSyntax::xml, "<?xml version=\"1.0\"?><!DOCTYPE a [<!ELEMENT a ANY>]><a><b/></a>", false },
        { "xml_close_tags_in_comment", TextSyntax::xml, "<a><!-- </a></a> --><b><c><d/></c></b></a>", true },
        { "xml_close_tags_in_cdata", TextSyntax::xml, "<a><![CDATA[</a></a>]]><b><c><d/></c></b></a>", true },
        { "xml_close_tags_in_attribute", TextSyntax::xml, "<a v=\"</a></a>/>\"><b><c><d/></c></b></a>", true },
        { "xml_tags_in_comment", TextSyntax::xml, "<a><!-- <b><c><d> --></a>", false },
        { "xml_thirty_thousand", TextSyntax::xml, repeated ("<x>", 30000), true },
    };

    // The row's name is streamed into each failure message, so a failing case is identified among
    // the others.
    for (const auto& c : cases)
        EXPECT_EQ (marovel::nestsDeeperThan (c.text, c.syntax, 3), c.tooDeep) << c.name;
}
} // namespace
