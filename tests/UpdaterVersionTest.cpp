#include "updater/VersionCompare.h"

#include <gtest/gtest.h>

namespace
{
using marovel::updater::isNewerVersion;
using marovel::updater::parseVersion;

struct VersionCase
{
    const char* latest;
    const char* current;
    bool newer;
};

class VersionComparison : public ::testing::TestWithParam<VersionCase> {};

TEST_P (VersionComparison, ComparesOverTheShorterListAfterOneLeadingV)
{
    const auto& c = GetParam();
    // Only the latest version goes through fromUTF8; the current version is passed as a plain
    // const char*.
    EXPECT_EQ (isNewerVersion (juce::String::fromUTF8 (c.latest), c.current), c.newer)
        << "latest '" << c.latest << "' against current '" << c.current << "'";
}

INSTANTIATE_TEST_SUITE_P (Table, VersionComparison, ::testing::Values (
    VersionCase { "1.0.1", "1.0.0", true },
    VersionCase { "v1.1", "1.0.0", true },
    VersionCase { "  V2.0 ", "1.0.0", true },
    VersionCase { "V 2.0", "1.0.0", true },
    VersionCase { "1.10.0", "1.9.0", true },
    VersionCase { "1.0.1-rc2", "1.0.0", true },
    VersionCase { "1.0.0", "1.0.0", false },
    VersionCase { "1.0", "1.0.0", false },
    VersionCase { "1.0.0.1", "1.0.0", false },
    VersionCase { "1.0.0-beta", "1.0.0", false },
    VersionCase { "1.0.0.2", "1.0.0.1", true },       // both have a fourth component
    VersionCase { "1.0.0.1", "1.0.0.2", false },
    VersionCase { "0.9.9", "1.0.0", false },
    VersionCase { "", "1.0.0", false },
    VersionCase { "latest", "1.0.0", false },
    VersionCase { "vv2.0", "1.0.0", false },         // only one leading letter is removed
    VersionCase { "2..0", "1.9.9", true },            // empty pieces count as 0: 2,0,0
    VersionCase { "1.0.0", "1.0.1", false },
    VersionCase { "2", "1.99.99", true }));

TEST (VersionParsing, SplitsAtDotsAndDashesWithAtoiRulesAndPadsToThree)
{
    EXPECT_EQ (parseVersion (""), (juce::Array<int> { 0, 0, 0 }));
    EXPECT_EQ (parseVersion ("1..2"), (juce::Array<int> { 1, 0, 2 }));
    // The "rc2" piece reads as 0 because atoi stops at the first letter, yet it still adds a
    // fourth part.
    EXPECT_EQ (parseVersion ("1.0.1-rc2"), (juce::Array<int> { 1, 0, 1, 0 }));
    EXPECT_EQ (parseVersion ("3.7b.12x"), (juce::Array<int> { 3, 7, 12 }));
    // As with atoi, the leading space and the plus sign are accepted, so " 4" gives 4 and "+5"
    // gives 5.
    EXPECT_EQ (parseVersion (" 4.+5"), (juce::Array<int> { 4, 5, 0 }));
}

} // namespace
