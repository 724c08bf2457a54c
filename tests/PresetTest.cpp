/*
 * Exercises the preset record end to end: capturing it from the processor's parameters, writing it
 * as one-line JSON text, reading text back under explicit rules for malformed, oversized and
 * out-of-range input, applying it to parameters with clamping, saving files by replacement and
 * loading only small regular files. Most tests build fresh processors, temporary folders or a
 * temporary home through the support header's scoped helpers, so no state is shared between tests.
 * Several checks use POSIX and Linux calls directly: a named pipe for blocking reads, a file-size
 * limit for a failing write, and inotify to watch what a save does to the target's name.
 */
#include "PresetTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <future>
#include <limits>
#include <optional>
#include <random>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// These four parameter IDs are neither stored nor set by presets; the round-trip test expects them
// to keep the target's previous values.
const juce::StringArray untouchedByPresets { paramids::spillFadeIn, paramids::spillTailMs, paramids::midiChannel,
                                             paramids::masterBypass };

// Every parameter at a random legal value: a random normalised value, which
// the parameter snaps to its step.
void randomiseParameters (MarovelAudioProcessor& processor, std::mt19937& random)
{
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    // Every parameter is randomised, the four untouched ones included, so keeping their prior
    // value is distinguishable from resetting them.
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (unit (random));
}

// Runs 25 rounds. Each captures a preset from a randomised source, passes it through JSON text and
// through a file, and applies the result to a separately randomised target.
TEST (Preset, CapturedValuesSurviveTextFileAndApplyAndLeaveTheOtherFourAlone)
{
    ScopedTemporaryFolder temporary;
    // A fixed seed draws the same values on every run, so a failing round reproduces.
    std::mt19937 random (20240611);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    MarovelAudioProcessor source, target;

    for (int round = 0; round < 25; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        randomiseParameters (source, random);
        randomiseParameters (target, random);
        const auto sourceValues = snapshotParameters (source);
        const auto targetValuesBefore = snapshotParameters (target);

        // The name holds a quote, a backslash, a slash and a two-byte UTF-8 character, so escaping
        // and encoding are exercised in both text and file.
        const auto name = juce::String (juce::CharPointer_UTF8 ("Round \"trip\" \xc3\xbc \\ / ")) + juce::String (round);
        auto captured = Preset::fromParameters (name, source);
        // No parameter backs tail, so capture fills in 0.5; random values are then set to prove
        // that text and files carry it.
        EXPECT_EQ (captured.engineA.tail, 0.5f);
        EXPECT_EQ (captured.engineB.tail, 0.5f);
        captured.engineA.tail = unit (random);  // not a parameter, but kept in files
        captured.engineB.tail = unit (random);

        Preset fromText;
        // A different name is set first, so a reader that skipped the name key would be caught.
        fromText.name = "something else";
        ASSERT_TRUE (Preset::fromJson (Preset::toJson (captured), fromText));
        expectSamePreset (captured, fromText, "through text");

        // The same file name is reused each round, so every save after the first overwrites an
        // earlier file.
        const auto file = temporary.folder.getChildFile ("round.marovel");
        ASSERT_TRUE (Preset::saveToFile (captured, file));
        Preset fromFile;
        ASSERT_TRUE (Preset::loadFromFile (file, fromFile));
        expectSamePreset (captured, fromFile, "through a file");

        Preset::applyToParameters (fromFile, target);
        const auto targetValues = snapshotParameters (target);
        // Snapshots are (ID, value) pairs in parameter order, so index i names the same parameter
        // in all three snapshots.
        ASSERT_EQ (targetValues.size(), (size_t) numParameters);
        for (size_t i = 0; i < targetValues.size(); ++i)
        {
            const auto& [id, value] = targetValues[i];
            const bool untouched = untouchedByPresets.contains (id);
            // Values are compared exactly, not within a tolerance.
            EXPECT_EQ (value, untouched ? targetValuesBefore[i].second : sourceValues[i].second) << id;
        }
    }
}

// Serialises a default preset and checks that the text is a single line and that the keys appear
// in a fixed order at every nesting level.
TEST (Preset, JsonTextHasTheFileKeysInOrderOnOneLine)
{
    const auto text = Preset::toJson (Preset {});
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));

    const auto parsed = juce::JSON::parse (text);
    // Joins an object's property names in their stored order; a missing or non-object value gives
    // an empty string, which fails the comparison.
    const auto keysOf = [] (const juce::var& value)
    {
        juce::StringArray keys;
        if (auto* object = value.getDynamicObject())
            for (const auto& property : object->getProperties())
                keys.add (property.name.toString());
        return keys.joinIntoString (",");
    };

    EXPECT_EQ (keysOf (parsed), "device,version,name,author,description,routing,spillover,masterLevel,engineA,engineB");
    for (const auto* engine : { "engineA", "engineB" })
    {
        EXPECT_EQ (keysOf (parsed[engine]), "enabled,algo,decay,pot1,pot2,wet,dry,predelay,damping,lowcut,highcut,"
                                            "tail,pan,ext_feedback,ext_lowend,octave") << engine;
        EXPECT_EQ (keysOf (parsed[engine]["octave"]), "enabled,mode,level,dry,feedback") << engine;
    }
    EXPECT_EQ (parsed["device"].toString(), "Marovel Reverb Corvane Series");
    EXPECT_EQ (parsed["version"].toString(), "1.0");
    EXPECT_EQ (parsed["author"].toString(), "Brivo Diderez");
    // Booleans must stay JSON booleans and integer fields JSON integers, not numbers standing in
    // for them.
    EXPECT_TRUE (parsed["spillover"].isBool());
    EXPECT_TRUE (parsed["engineA"]["octave"]["enabled"].isBool());
    EXPECT_TRUE (parsed["routing"].isInt());
    EXPECT_TRUE (parsed["engineB"]["octave"]["mode"].isInt());
}

// The record a reader starts from: not the defaults, so that "untouched" and
// "missing keys keep their values" show.
Preset startingPreset()
{
    Preset preset;
    preset.name = "before";
    preset.description = "kept";
    preset.routing = 1;
    preset.masterLevel = 0.3f;
    preset.engineA.wet = 0.11f;
    preset.engineA.dry = 0.22f;
    preset.engineB.decay = 0.33f;
    preset.engineB.octave.level = 0.44f;
    return preset;
}

// Each case gives a document, whether fromJson should report success, and the edit that turns
// startingPreset() into the expected record. Cases that fail with no edit show that a refused
// document leaves the record unchanged.
TEST (Preset, ReadingRules)
{
    struct Case
    {
        juce::String document;
        bool loads;
        std::function<void (Preset&)> change;  // from startingPreset() to the expected result
    };
    const auto none = [] (Preset&) {};
    // nested (63) is the top object plus 63 arrays, 64 levels, which must load; nested (64) makes
    // 65 levels and must be refused.
    const auto nested = [] (int levels) // levels of arrays under an unknown key, inside the top object
    {
        return "{\"x\":" + juce::String::repeatedString ("[", levels) + juce::String::repeatedString ("]", levels) + "}";
    };
    // 200 bracket characters placed inside a string value, to show that brackets within strings do
    // not count toward the depth limit.
    const auto brackets = juce::String::repeatedString ("[{", 100);
    // Expected result of whole numbers beyond 32 bits in integer fields: each is clamped to the
    // nearest int32 limit.
    const auto saturated = [] (Preset& p)
    {
        p.routing = std::numeric_limits<std::int32_t>::min();
        p.engineA.algo = std::numeric_limits<std::int32_t>::max();
        p.engineB.algo = std::numeric_limits<std::int32_t>::max();
        p.engineB.octave.mode = std::numeric_limits<std::int32_t>::max();
    };

    // The mix cases follow wet = min (1, 2 x mix) and dry = min (1, 2 x (1 - mix)): mix 0.25 gives
    // wet 0.5 and dry 1. When a document also holds wet or dry, mix is ignored entirely: with mix
    // 0.25 and wet 0.7 only wet changes, and dry stays at the starting 0.22. A non-object engine
    // or octave value is skipped while its sibling keys are still read.
    const Case cases[] = {
        { "{}", true, none },
        { "[]", false, none },
        { "[{\"name\":\"x\"}]", false, none },
        { "42", false, none },
        { "\"text\"", false, none },
        { "", false, none },
        { "{\"name\":", false, none },
        { R"({"engineA":{"mix":0.25}})", true, [] (Preset& p) { p.engineA.wet = 0.5f; p.engineA.dry = 1.0f; } },
        { R"({"engineA":{"mix":0.5}})", true, [] (Preset& p) { p.engineA.wet = 1.0f; p.engineA.dry = 1.0f; } },
        { R"({"engineA":{"mix":0.75}})", true, [] (Preset& p) { p.engineA.wet = 1.0f; p.engineA.dry = 0.5f; } },
        { R"({"engineA":{"mix":0.25,"wet":0.7}})", true, [] (Preset& p) { p.engineA.wet = 0.7f; } },
        { R"({"engineA":{"mix":0.75,"dry":0.6}})", true, [] (Preset& p) { p.engineA.dry = 0.6f; } },
        { R"({"engineB":{"octave":[1,2,3],"decay":0.9}})", true, [] (Preset& p) { p.engineB.decay = 0.9f; } },
        { R"({"engineB":{"octave":{"level":0.8,"mode":2}}})", true,
          [] (Preset& p) { p.engineB.octave.level = 0.8f; p.engineB.octave.mode = 2; } },
        { R"({"engineB":{"octave":7,"pan":0.1}})", true, [] (Preset& p) { p.engineB.pan = 0.1f; } },
        { R"({"engineA":[0.1,0.2],"engineB":5,"name":"n"})", true, [] (Preset& p) { p.name = "n"; } },
        // Out of range values are read as they are; only applying clamps them.
        { R"({"masterLevel":5,"routing":7,"engineA":{"algo":20,"decay":1.7,"pan":-0.5},"engineB":{"octave":{"mode":-3}}})",
          true,
          [] (Preset& p)
          {
              p.masterLevel = 5.0f;
              p.routing = 7;
              p.engineA.algo = 20;
              p.engineA.decay = 1.7f;
              p.engineA.pan = -0.5f;
              p.engineB.octave.mode = -3;
          } },
        { R"({"device":"Other","version":"9.9","colour":"red","name":"N","engineA":{"shimmer":1,"tail":0.8}})", true,
          [] (Preset& p) { p.name = "N"; p.engineA.tail = 0.8f; } },
        { R"({"spillover":false,"author":"Me","description":"","engineA":{"enabled":false,"algo":12}})", true,
          [] (Preset& p)
          {
              p.spillover = false;
              p.author = "Me";
              // An empty description overwrites "kept": it is the key's presence, not a non-empty
              // value, that makes it count.
              p.description = "";
              p.engineA.enabled = false;
              p.engineA.algo = 12;
          } },
        // The reader's recursion is bounded: 64 levels are read, deeper texts
        // (a megabyte of '[' would overflow the stack) are refused.
        { nested (63), true, none },
        { nested (64), false, none },
        { juce::String::repeatedString ("[", 1 << 20), false, none },
        { R"({"name":")" + brackets + R"(\"'","engineA":{"pan":0.1}})", true,
          [&] (Preset& p) { p.name = brackets + "\"'"; p.engineA.pan = 0.1f; } },
        // Whole numbers beyond 32 bits read as the same numbers written with a
        // decimal point: saturated, not wrapped, for integer and float fields.
        { R"({"routing":-4294967295,"engineA":{"algo":2147483648},"engineB":{"algo":4294967297,"octave":{"mode":9223372036854775807}}})",
          true, saturated },
        { R"({"routing":-4294967295.0,"engineA":{"algo":2147483648.0},"engineB":{"algo":4294967297.0,"octave":{"mode":9223372036854775807.0}}})",
          true, saturated },
        { R"({"masterLevel":4294967297,"engineA":{"decay":-9007199254740993,"octave":{"level":2147483648}}})", true,
          [] (Preset& p)
          {
              // The expected values are the doubles converted to float, so only float precision is
              // required of the reader.
              p.masterLevel = (float) 4294967297.0;
              p.engineA.decay = (float) -9007199254740993.0;
              p.engineA.octave.level = (float) 2147483648.0;
          } },
        { R"({"masterLevel":1e999,"engineA":{"decay":"nan"}})", true,
          [] (Preset& p)
          {
              // 1e999 overflows to infinity, and the string "nan" in a float field is expected to
              // read as NaN.
              p.masterLevel = std::numeric_limits<float>::infinity();
              p.engineA.decay = std::numeric_limits<float>::quiet_NaN();
          } },
    };

    // Both records start from the same non-default preset, so only the keys a document holds may
    // change anything.
    for (const auto& c : cases)
    {
        auto expected = startingPreset();
        c.change (expected);
        auto actual = startingPreset();
        // Only the first 120 characters appear in failure messages, since one document is a
        // megabyte long.
        const auto where = c.document.substring (0, 120).toStdString();
        EXPECT_EQ (Preset::fromJson (c.document, actual), c.loads) << where;
        expectSamePreset (expected, actual, where);
    }
}

// Applying must clamp into each parameter's range: master level 5 gives 2, routing 7 gives 1,
// algorithm 20 gives 12 and -1 gives 0, decay 1.7 gives 1, pan -0.5 gives 0, octave mode -3 gives
// 0, and an infinite level gives 1. Octave mode 4294967297 is read as the int32 maximum and then
// clamped to 2.
TEST (Preset, ApplyingClampsToEachRangeAndIgnoresNaN)
{
    MarovelAudioProcessor processor;
    // b_decay starts at a non-default 0.25, so the NaN decay in the preset can be seen to leave it
    // alone.
    setParameter (processor, "b_decay", 0.25f);

    Preset preset;
    ASSERT_TRUE (Preset::fromJson (R"({"masterLevel":5,"routing":7,
        "engineA":{"algo":20,"decay":1.7,"pan":-0.5,"octave":{"mode":-3,"level":1e999}},
        "engineB":{"decay":"nan","algo":-1,"octave":{"mode":4294967297}}})", preset));
    Preset::applyToParameters (preset, processor);

    const std::pair<const char*, float> expected[] = {
        { "master_level", 2.0f }, { "routing", 1.0f },   { "a_algo", 12.0f },   { "a_decay", 1.0f },
        { "a_pan", 0.0f },        { "a_oct_mode", 0.0f }, { "a_oct_level", 1.0f }, { "b_decay", 0.25f },
        { "b_algo", 0.0f },       { "b_oct_mode", 2.0f },
    };
    for (const auto& [id, value] : expected)
        EXPECT_EQ (parameterValue (processor, id), value) << id;
}

// Reads the whole file, or nothing when it does not exist.
juce::MemoryBlock contentsOf (const juce::File& file)
{
    juce::MemoryBlock block;
    // A missing target or a folder gives an empty block, so "before" is well defined in every
    // case.
    if (file.existsAsFile())
        file.loadFileAsData (block);
    return block;
}

// Each case prepares its target in a fresh temporary folder. A save that succeeds must leave
// exactly the toJson text, loadable again. A save that fails must leave the target's bytes and the
// folder's full listing unchanged.
TEST (Preset, SavingReplacesWholeOrFailsLeavingTheOldFile)
{
    Preset oldPreset;
    oldPreset.name = "old";
    Preset newPreset;
    newPreset.name = "new";
    // The 200-character description makes the new text longer than the 64-byte limit used in the
    // disk-full case, so that write fails part-way.
    newPreset.description = juce::String::repeatedString ("long ", 40);

    struct Case
    {
        const char* name;
        std::function<juce::File (const juce::File& folder)> prepareTarget;
        rlim_t fileSizeLimit;  // 0: none
        bool saves;
    };
    const Case cases[] = {
        { "new file", [] (const juce::File& f) { return f.getChildFile ("a.marovel"); }, 0, true },
        { "over an old preset",
          [&] (const juce::File& f)
          {
              const auto target = f.getChildFile ("a.marovel");
              Preset::saveToFile (oldPreset, target);
              return target;
          },
          0, true },
        { "disk full part-way over an old preset",
          [&] (const juce::File& f)
          {
              const auto target = f.getChildFile ("a.marovel");
              Preset::saveToFile (oldPreset, target);
              return target;
          },
          64, false },
        { "folder is a file",
          [] (const juce::File& f)
          {
              // A regular file sits where the parent folder should be, so no file can be created
              // beneath it.
              f.getChildFile ("plain").replaceWithText ("x");
              return f.getChildFile ("plain").getChildFile ("a.marovel");
          },
          0, false },
        { "missing folder", [] (const juce::File& f) { return f.getChildFile ("none").getChildFile ("a.marovel"); }, 0,
          false },
        // Root may write to any file, so this holds for every user.
        { "read-only old preset",
          [&] (const juce::File& f)
          {
              const auto target = f.getChildFile ("a.marovel");
              Preset::saveToFile (oldPreset, target);
              // The save must refuse to replace a read-only target and leave the old bytes in
              // place.
              target.setReadOnly (true);
              return target;
          },
          0, false },
        // The name limit is in bytes: 100 two-byte letters, 47 more and the extension.
        { "255-byte name",
          [] (const juce::File& f)
          {
              // 100 two-byte characters, 47 letters and the 8-byte extension make 255 bytes, which
              // must save; the next case has 48 letters, 256 bytes, and must fail.
              return f.getChildFile (juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 100)
                                     + juce::String::repeatedString ("n", 47) + ".marovel");
          },
          0, true },
        { "256-byte name",
          [] (const juce::File& f)
          {
              return f.getChildFile (juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 100)
                                     + juce::String::repeatedString ("n", 48) + ".marovel");
          },
          0, false },
        { "target is a folder",
          [] (const juce::File& f)
          {
              // The folder keeps a file inside it; the listing check afterwards proves that file
              // survives the failed save.
              f.getChildFile ("a.marovel").createDirectory();
              f.getChildFile ("a.marovel").getChildFile ("inside").replaceWithText ("keep");
              return f.getChildFile ("a.marovel");
          },
          0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScopedTemporaryFolder temporary;
        const auto target = c.prepareTarget (temporary.folder);
        const auto before = contentsOf (target);
        // Lists recursively, sorted and without following links, so the listings before and after
        // can be compared directly.
        const auto listEntries = [&]
        {
            auto entries = temporary.folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*",
                                                            juce::File::FollowSymlinks::no);
            entries.sort();
            return entries;
        };
        const auto entriesBefore = listEntries();

        bool saved = false;
        {
            // The size limit is active for the save call alone and ends with this block, so the
            // checks below run without it.
            std::optional<ScopedFileSizeLimit> limit;
            if (c.fileSizeLimit > 0)
                limit.emplace (c.fileSizeLimit);
            saved = Preset::saveToFile (newPreset, target);
        }
        EXPECT_EQ (saved, c.saves);

        if (c.saves)
        {
            EXPECT_EQ (target.loadFileAsString(), Preset::toJson (newPreset));
            Preset loadedBack;
            EXPECT_TRUE (Preset::loadFromFile (target, loadedBack));
            expectSamePreset (newPreset, loadedBack);
        }
        else
        {
            EXPECT_EQ (contentsOf (target), before);
            // No temporary file is left behind.
            EXPECT_EQ (listEntries(), entriesBefore);
        }
        // Counting files with and without hidden ones must agree, so no dot-named temporary file
        // is left in the folder.
        EXPECT_EQ (temporary.folder.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, "*"),
                   temporary.folder.getNumberOfChildFiles (juce::File::findFiles, "*"))
            << "a hidden temporary file remains";
    }
}

// Only regular files, or links to them, between 1 byte and maxFileBytes may load. Larger files,
// empty files, missing paths, folders, pipes and links to pipes must fail and leave the name as a
// fresh Preset holds it.
TEST (Preset, LoadingReadsOnlySmallRegularFiles)
{
    ScopedTemporaryFolder temporary;
    const auto& folder = temporary.folder;
    const juce::String small = R"({"name":"loaded"})";

    folder.getChildFile ("small.marovel").replaceWithText (small);
    folder.getChildFile ("largest.marovel")
        .replaceWithText (small + juce::String::repeatedString (" ", (int) Preset::maxFileBytes - small.length()));
    folder.getChildFile ("too-large.marovel")
        .replaceWithText (small + juce::String::repeatedString (" ", (int) Preset::maxFileBytes - small.length() + 1));
    // Presets are under a kilobyte; 64 KiB is the most a file may hold.
    folder.getChildFile ("over-64-KiB.marovel").replaceWithText (small + juce::String::repeatedString (" ", 65537 - small.length()));
    folder.getChildFile ("folder.marovel").createDirectory();
    const auto pipe = folder.getChildFile ("pipe.marovel");
    // Opening a named pipe for reading blocks until a writer appears, which is why each load below
    // runs on its own thread.
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0644), 0);
    ASSERT_TRUE (pipe.createSymbolicLink (folder.getChildFile ("link-to-pipe.marovel"), true));
    ASSERT_TRUE (folder.getChildFile ("small.marovel").createSymbolicLink (folder.getChildFile ("link-to-small.marovel"), true));
    // Creates a file of zero bytes, which must be refused.
    folder.getChildFile ("empty.marovel").create();

    const std::pair<const char*, bool> cases[] = {
        { "small.marovel", true },        { "largest.marovel", true },       { "too-large.marovel", false },
        { "missing.marovel", false },     { "folder.marovel", false },       { "pipe.marovel", false },
        { "link-to-pipe.marovel", false }, { "link-to-small.marovel", true }, { "empty.marovel", false },
        { "over-64-KiB.marovel", false },
    };

    for (const auto& [name, loads] : cases)
    {
        Preset preset;
        // A reader stuck on a pipe is set free by opening its other end, so a
        // fault fails the test instead of hanging it.
        auto loading = std::async (std::launch::async, [&] { return Preset::loadFromFile (folder.getChildFile (name), preset); });
        if (loading.wait_for (std::chrono::seconds (10)) != std::future_status::ready)
        {
            ADD_FAILURE() << name << ": reading blocked";
            // A non-blocking write-only open succeeds only while a reader has the pipe open;
            // writing "{}" also lets a read stuck on the pipe return.
            const int writer = ::open (pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
            {
                [[maybe_unused]] const auto written = ::write (writer, "{}", 2);
                ::close (writer);
            }
        }
        EXPECT_EQ (loading.get(), loads) << name;
        EXPECT_EQ (preset.name, loads ? "loaded" : "") << name;
    }
}

// A reader on another thread (Program Change) must find the old preset or the
// new one, never no file and never a half-written one. The folder's own event
// log shows it: the only thing that may happen to the preset's name while
// saving over it is a new file being moved onto it in one step.
TEST (Preset, SavingOverAPresetOnlyEverMovesTheNewFileOntoIt)
{
    ScopedTemporaryFolder temporary;
    const auto target = temporary.folder.getChildFile ("a.marovel");
    Preset oldPreset, newPreset;
    oldPreset.name = "old";
    newPreset.name = "new";
    ASSERT_TRUE (Preset::saveToFile (oldPreset, target));

    // The watch starts only after the old file exists, so it records only what the second save
    // does. The non-blocking mode makes read return once the event queue is empty instead of
    // waiting.
    const int watch = inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE (watch, 0);
    ASSERT_GE (inotify_add_watch (watch, temporary.folder.getFullPathName().toRawUTF8(), IN_ALL_EVENTS), 0);

    ASSERT_TRUE (Preset::saveToFile (newPreset, target));

    std::vector<uint32_t> eventsOnTarget;
    // Each event record is a header followed by len name bytes, so the offset advances by both;
    // the buffer is aligned so every header can be read in place.
    alignas (inotify_event) char buffer[16384];
    for (;;)
    {
        const auto length = ::read (watch, buffer, sizeof (buffer));
        // With the non-blocking mode, read fails once the queue is drained, which ends the loop.
        if (length <= 0)
            break;
        for (ssize_t offset = 0; offset < length;)
        {
            const auto* event = reinterpret_cast<const inotify_event*> (buffer + offset);
            // Events for the folder itself carry no name (len 0) and are skipped; only events
            // naming the target file are kept.
            if (event->len > 0 && target.getFileName() == juce::String::fromUTF8 (event->name))
                eventsOnTarget.push_back (event->mask);
            offset += (ssize_t) (sizeof (inotify_event) + event->len);
        }
    }
    ::close (watch);

    // The watch covers all event kinds, so any open, modify, delete or attribute event on the
    // target's name would appear in this list.
    EXPECT_EQ (eventsOnTarget, std::vector<uint32_t> { IN_MOVED_TO })
        << "deleted, opened or written in place instead of replaced in one step";
    EXPECT_EQ (target.loadFileAsString(), Preset::toJson (newPreset));
}

// Under a temporary home, the presets folder must be absent beforehand and exist as a directory
// after getUserPresetsFolder returns, at a fixed path under .config.
TEST (Preset, PresetsFolderIsCreatedUnderTheUsersConfigFolder)
{
    ScopedTemporaryHome home;
    const auto expected = home.folder.getChildFile (".config/Brivo Diderez/Marovel/Presets");
    ASSERT_FALSE (expected.exists());
    EXPECT_EQ (getUserPresetsFolder(), expected);
    EXPECT_TRUE (expected.isDirectory());
}
} // namespace
