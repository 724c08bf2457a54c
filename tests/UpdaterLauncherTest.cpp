/*
 * Checks that DesktopOpenerLauncher hands an installer path to the desktop opener as exactly one
 * argument, with no shell reading it. A stub xdg-open placed first on PATH writes its argument
 * count and first argument to the file named by MAROVEL_TEST_OPENER_RECORD. It writes to a
 * .partial file and then renames it, so the test never reads a half-written record. The
 * installer's name is full of quoting and substitution characters. If a shell ran it, `touch`
 * would leave P or Q behind.
 */
#include "support/UpdaterTestSupport.h"

#include "updater/InstallerLauncher.h"

#include <sys/stat.h>

namespace
{
using namespace marovel::testing;

// A stand-in for the desktop's opener that writes down its argument count and first argument.
const char* recordingOpener = R"(#!/bin/sh
{ printf '%s\n' "$#"; printf '%s' "$1"; } > "$MAROVEL_TEST_OPENER_RECORD.partial"
mv "$MAROVEL_TEST_OPENER_RECORD.partial" "$MAROVEL_TEST_OPENER_RECORD"
)";

TEST (DesktopOpenerLauncher, HandsThePathOverAsOneArgumentWithoutAShell)
{
    ScratchFolder scratch;
    ScopedWorkingDirectory workingDirectory (scratch.get());

    const auto bin = scratch.get().getChildFile ("bin");
    ASSERT_TRUE (bin.createDirectory());
    const auto opener = bin.getChildFile ("xdg-open");
    ASSERT_TRUE (opener.replaceWithText (recordingOpener, false, false, "\n"));
    ASSERT_EQ (chmod (opener.getFullPathName().toRawUTF8(), 0755), 0);

    const auto record = scratch.get().getChildFile ("opener-record");
    ScopedEnvironmentVariable recordVariable ("MAROVEL_TEST_OPENER_RECORD", record.getFullPathName());
    // Prepending bin makes the stub win over any real opener; "/usr/bin:/bin" stands in when PATH
    // is unset.
    ScopedEnvironmentVariable path ("PATH", bin.getFullPathName() + ":" + juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin"));

    const auto installer = scratch.get().getChildFile ("it's a $(touch P) `touch Q` & y; \"z\".exe");
    ASSERT_TRUE (installer.replaceWithText ("installer"));

    marovel::updater::DesktopOpenerLauncher launcher;
    ASSERT_TRUE (launcher.launch (installer));

    // The opener may run after launch() has returned, so the record is polled for up to 10 s.
    waitUntil ([&] { return record.existsAsFile(); }, 10000);

    juce::StringArray lines;
    lines.addLines (record.loadFileAsString());
    ASSERT_EQ (lines.size(), 2) << record.loadFileAsString();
    EXPECT_EQ (lines[0], "1");
    // The stub prints $1 with '%s' and no newline, so the second line is the path exactly.
    EXPECT_EQ (lines[1], installer.getFullPathName());

    EXPECT_FALSE (scratch.get().getChildFile ("P").exists());
    EXPECT_FALSE (scratch.get().getChildFile ("Q").exists());
}
} // namespace
