/*
 * Drives MarovelAudioProcessor with MIDI, either straight through handleMidiMessage or inside a
 * processBlock buffer. It checks which parameter each Control Change or Program Change moves, the
 * channel filter, what parameter listeners are told, and that this path allocates nothing. Each
 * case builds a fresh processor, sets the MIDI channel and any starting values with setParameter,
 * takes a snapshotParameters copy, sends the message and compares. The ProgramChange fixture fills
 * a user presets folder under a temporary home in SetUp; those files take the program numbers
 * after the factory programs 0 to 11, in name order.
 */
#include "AllocationCounter.h"
#include "PresetTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using Message = juce::MidiMessage;

// Every parameter but the one named is where it was.
void expectOthersUnchanged (const std::vector<std::pair<juce::String, float>>& before,
                            const MarovelAudioProcessor& processor, const char* changedId, const std::string& where)
{
    // Snapshots are compared index by index, so both must list parameters in the same order; the
    // size check guards the loop's indexing. With changedId null, every parameter must be
    // unchanged.
    const auto after = snapshotParameters (processor);
    ASSERT_EQ (after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i)
        if (changedId == nullptr || after[i].first != changedId)
            EXPECT_EQ (after[i].second, before[i].second) << where << ": " << after[i].first;
}

// CC 14 to a_decay probes the channel filter: setting 0 takes any channel, and a setting of 1 to
// 16 takes only that channel. So setting 3 accepts channel 3 and ignores channel 4, and the edge
// settings 1 and 16 are checked the same way.
TEST (MidiControl, ControlChangeMapAndChannelFilter)
{
    struct Case
    {
        int channelSetting;  // 0 omni, else 1..16
        Message message;
        const char* parameterId;  // nullptr: nothing may change
        // before differs from after wherever a change is expected, so a case passes only if the
        // message moved the value. Continuous targets scale 0 to 127 into their range: CC 7 at 127
        // gives master_level 2, and at 64 it reads back 1.01. Switches turn on at 64 and above and
        // off at 63 and below.
        float before, after;
    };
    const auto cc = [] (int channel, int controller, int value) { return Message::controllerEvent (channel, controller, value); };

    // The unmapped controllers sit right beside the mapped blocks (7, 14 to 23, 102 to 106). The
    // note-on and aftertouch rows reuse number 14, so only the Control Change type may map.
    const Case cases[] = {
        { 3, cc (3, 14, 127), "a_decay", 0.2f, 1.0f },
        { 3, cc (4, 14, 127), "a_decay", 0.2f, 0.2f },
        { 0, cc (4, 14, 127), "a_decay", 0.2f, 1.0f },
        { 0, cc (16, 14, 0), "a_decay", 0.2f, 0.0f },
        { 16, cc (16, 14, 64), "a_decay", 0.2f, 0.504f },
        { 16, cc (1, 14, 64), "a_decay", 0.2f, 0.2f },
        { 1, cc (1, 14, 127), "a_decay", 0.2f, 1.0f },
        { 1, cc (2, 14, 127), "a_decay", 0.2f, 0.2f },
        { 0, cc (1, 7, 127), "master_level", 1.0f, 2.0f },
        { 0, cc (1, 7, 0), "master_level", 1.0f, 0.0f },
        { 0, cc (1, 7, 64), "master_level", 1.0f, 1.01f },
        { 0, cc (1, 15, 127), "a_pot1", 0.0f, 1.0f },
        { 0, cc (1, 16, 127), "a_pot2", 0.0f, 1.0f },
        { 0, cc (1, 17, 127), "a_wet", 0.0f, 1.0f },
        { 0, cc (1, 18, 127), "b_decay", 0.0f, 1.0f },
        { 0, cc (1, 19, 127), "b_pot1", 0.0f, 1.0f },
        { 0, cc (1, 20, 127), "b_pot2", 0.0f, 1.0f },
        { 0, cc (1, 21, 127), "b_wet", 0.0f, 1.0f },
        { 0, cc (1, 22, 0), "a_dry", 0.5f, 0.0f },
        { 0, cc (1, 23, 0), "b_dry", 0.5f, 0.0f },
        { 0, cc (1, 102, 63), "a_enable", 1.0f, 0.0f },
        { 0, cc (1, 102, 64), "a_enable", 0.0f, 1.0f },
        { 0, cc (1, 103, 127), "b_enable", 0.0f, 1.0f },
        { 0, cc (1, 103, 0), "b_enable", 1.0f, 0.0f },
        { 0, cc (1, 104, 64), "master_bypass", 0.0f, 1.0f },
        { 0, cc (1, 104, 63), "master_bypass", 1.0f, 0.0f },
        { 0, cc (1, 105, 127), "routing", 0.0f, 1.0f },
        { 0, cc (1, 105, 0), "routing", 1.0f, 0.0f },
        { 0, cc (1, 106, 0), "spillover", 1.0f, 0.0f },
        { 0, cc (1, 106, 100), "spillover", 0.0f, 1.0f },
        { 0, cc (1, 0, 127), nullptr, 0, 0 },
        { 0, cc (1, 1, 127), nullptr, 0, 0 },
        { 0, cc (1, 13, 127), nullptr, 0, 0 },
        { 0, cc (1, 24, 127), nullptr, 0, 0 },
        { 0, cc (1, 101, 127), nullptr, 0, 0 },
        { 0, cc (1, 107, 127), nullptr, 0, 0 },
        { 0, cc (1, 127, 127), nullptr, 0, 0 },
        { 0, Message::noteOn (1, 14, (juce::uint8) 127), nullptr, 0, 0 },
        { 0, Message::pitchWheel (1, 16383), nullptr, 0, 0 },
        { 0, Message::aftertouchChange (1, 14, 127), nullptr, 0, 0 },
        { 0, Message::createSysExMessage ("\x0e\x7f", 2), nullptr, 0, 0 },
        { 3, Message::createSysExMessage ("\x0e\x7f", 2), nullptr, 0, 0 },
        { 3, Message::programChange (4, 0), nullptr, 0, 0 },
    };

    for (const auto& c : cases)
    {
        const auto where = "channel setting " + std::to_string (c.channelSetting) + ", "
                           + c.message.getDescription().toStdString();
        MarovelAudioProcessor processor;
        // The channel setting is written as its plain value, 0 to 16.
        setParameter (processor, paramids::midiChannel, (float) c.channelSetting);
        if (c.parameterId != nullptr)
            setParameter (processor, c.parameterId, c.before);
        // Taken after the starting values are set, so those values form the baseline that every
        // other parameter must keep.
        const auto before = snapshotParameters (processor);

        processor.handleMidiMessage (c.message);

        if (c.parameterId != nullptr)
            EXPECT_FLOAT_EQ (parameterValue (processor, c.parameterId), c.after) << where;
        expectOthersUnchanged (before, processor, c.parameterId, where);
    }
}

TEST (MidiControl, ControlChangeAllocatesNothing)
{
    MarovelAudioProcessor processor;
    const auto message = Message::controllerEvent (1, 14, 100);
    processor.handleMidiMessage (message);  // first calls may set up JUCE's own listener lists

    // Only the two messages below are counted: one moves a continuous target and one a switch, and
    // neither may allocate.
    ScopedAllocationCount allocations;
    processor.handleMidiMessage (Message::controllerEvent (1, 14, 30));
    processor.handleMidiMessage (Message::controllerEvent (1, 105, 127));
    EXPECT_EQ (allocations.count(), 0u);
}

// A factory preset is recalled on the audio thread through parameters looked
// up once, so it builds no ID strings.
TEST (MidiControl, FactoryProgramChangeAllocatesNothing)
{
    MarovelAudioProcessor processor;
    processor.handleMidiMessage (Message::programChange (1, 0));  // first calls may set up JUCE's own listener lists

    ScopedAllocationCount allocations;
    // Programs 1 to 11 are factory presets; program 11 sets a_algo to 12, which the check below
    // reads back to show the recalls took effect.
    for (int program = 1; program < 12; ++program)
        processor.handleMidiMessage (Message::programChange (1, program));
    EXPECT_EQ (allocations.count(), 0u);
    EXPECT_FLOAT_EQ (processor.parameters.getParameter ("a_algo")->convertFrom0to1 (
                         processor.parameters.getParameter ("a_algo")->getValue()), 12.0f);  // the last one recalled
}

// A presets folder holding user presets in an order unlike their names' order,
// and files that are not user presets: a dot-file, other extensions, a folder,
// a pipe and a link to it. Each preset has its own master level and algorithms.
class ProgramChange : public ::testing::Test
{
protected:
    // Saves a default Preset with only these three fields changed. An ASSERT failing inside this
    // void helper returns from the helper only.
    static void writePreset (const juce::File& file, float masterLevel, int algoA, int algoB)
    {
        Preset preset;
        preset.masterLevel = masterLevel;
        preset.engineA.algo = algoA;
        preset.engineB.algo = algoB;
        ASSERT_TRUE (Preset::saveToFile (preset, file));
    }

    // Files are written in an order unlike name order, so the cases show the list is sorted by
    // name ignoring case (A.MAROVEL, b, C). A dot-file, the other extensions, the folder, the pipe
    // and the link to the pipe take no program number. The broken file, the empty file and the
    // link to C each take one.
    void SetUp() override
    {
        const auto folder = getUserPresetsFolder();
        // Everything below goes under the temporary home, not into the real user's presets folder.
        ASSERT_TRUE (folder.isAChildOf (home.folder));
        folder.getChildFile ("e-empty.marovel").replaceWithText ("{}");
        writePreset (folder.getChildFile ("C.marovel"), 0.3f, 5, 10);
        folder.getChildFile ("d-broken.marovel").replaceWithText ("[]");
        writePreset (folder.getChildFile ("b.marovel"), 0.2f, 4, 8);
        writePreset (folder.getChildFile ("A.MAROVEL"), 0.1f, 2, 6);
        writePreset (folder.getChildFile (".hidden.marovel"), 0.9f, 9, 9);
        writePreset (folder.getChildFile ("f.txt"), 0.8f, 8, 8);
        writePreset (folder.getChildFile ("g.marovel.bak"), 0.7f, 7, 7);
        writePreset (folder.getChildFile ("h.marovelx"), 0.6f, 6, 6);
        folder.getChildFile ("i-folder.marovel").createDirectory();
        // mkfifo returns 0 on success. Opening this pipe for reading would block until a writer
        // appears.
        ASSERT_EQ (mkfifo (folder.getChildFile ("j-pipe.marovel").getFullPathName().toRawUTF8(), 0644), 0);
        ASSERT_TRUE (folder.getChildFile ("j-pipe.marovel").createSymbolicLink (folder.getChildFile ("k-link-to-pipe.marovel"), true));
        ASSERT_TRUE (folder.getChildFile ("C.marovel").createSymbolicLink (folder.getChildFile ("l-link-to-C.marovel"), true));
    }

    ScopedTemporaryHome home;
};

TEST_F (ProgramChange, RecallsFactoryPresetsThenUserFilesByName)
{
    struct Case
    {
        int channelSetting, messageChannel, program;
        bool changes;
        float masterLevel;
        int algoA, algoB;
    };
    // Programs 0 to 11 are factory presets, and 12 onward index the sorted user files: 12
    // A.MAROVEL, 13 b, 14 C, 15 d-broken, 16 e-empty, 17 l-link-to-C; 18 has no file. The last
    // rows repeat the channel filter for Program Change: setting 5 takes only channel 5, and
    // setting 1 ignores channel 2.
    const Case cases[] = {
        { 0, 1, 0, true, 1.0f, 3, 4 },     // "01 - Celestial Cathedral"
        { 0, 9, 11, true, 1.0f, 12, 3 },   // "12 - Infinite Bloom & Shimmer"
        { 0, 1, 12, true, 0.1f, 2, 6 },    // A.MAROVEL
        { 0, 1, 13, true, 0.2f, 4, 8 },    // b.marovel
        { 0, 1, 14, true, 0.3f, 5, 10 },   // C.marovel
        { 0, 1, 15, false, 0, 0, 0 },      // d-broken.marovel: "[]" is not a preset
        { 0, 1, 16, true, 1.0f, 0, 0 },    // e-empty.marovel: "{}" applies a default preset
        { 0, 1, 17, true, 0.3f, 5, 10 },   // l-link-to-C.marovel
        { 0, 1, 18, false, 0, 0, 0 },
        { 0, 1, 127, false, 0, 0, 0 },
        { 5, 5, 13, true, 0.2f, 4, 8 },
        { 5, 6, 13, false, 0, 0, 0 },
        { 5, 6, 0, false, 0, 0, 0 },
        { 1, 2, 0, false, 0, 0, 0 },
        { 1, 1, 0, true, 1.0f, 3, 4 },
    };

    for (const auto& c : cases)
    {
        const auto where = "channel setting " + std::to_string (c.channelSetting) + ", program "
                           + std::to_string (c.program) + " on channel " + std::to_string (c.messageChannel);
        MarovelAudioProcessor processor;
        setParameter (processor, paramids::midiChannel, (float) c.channelSetting);
        // Starting values that no case expects, so a recall that changes anything is told apart
        // from one that does nothing.
        setParameter (processor, paramids::masterLevel, 1.37f);
        setParameter (processor, "a_algo", 7.0f);
        setParameter (processor, "b_algo", 9.0f);
        const auto before = snapshotParameters (processor);

        processor.handleMidiMessage (Message::programChange (c.messageChannel, c.program));

        if (c.changes)
        {
            EXPECT_FLOAT_EQ (parameterValue (processor, paramids::masterLevel), c.masterLevel) << where;
            EXPECT_EQ (parameterValue (processor, "a_algo"), (float) c.algoA) << where;
            EXPECT_EQ (parameterValue (processor, "b_algo"), (float) c.algoB) << where;
        }
        else
        {
            // A program with no usable preset, or one sent on a filtered channel, must leave every
            // parameter as it was, the channel setting included.
            expectOthersUnchanged (before, processor, nullptr, where);
        }
    }
}

// What the host is told, which for a switch must be exactly on or off: the
// stored value alone cannot show it, since a two-state parameter snaps any
// normalised value to one of its states.
TEST (MidiControl, HostIsToldExactlyOnOrOffForASwitchAndValueOver127Otherwise)
{
    // Records each value passed to parameterValueChanged, which is the normalised value the
    // parameter tells its listeners.
    struct HostRecorder : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float newValue) override { told.push_back (newValue); }
        void parameterGestureChanged (int, bool) override {}
        std::vector<float> told;
    };

    struct Case { int controller; const char* parameterId; };
    const Case cases[] = {
        { 102, "a_enable" }, { 103, "b_enable" }, { 104, "master_bypass" }, { 105, "routing" }, { 106, "spillover" },
        { 7, "master_level" }, { 14, "a_decay" }, { 23, "b_dry" },
    };

    for (const auto& c : cases)
    {
        // Controllers 102 to 106 drive two-state parameters; the others listed here are
        // continuous.
        const bool isSwitch = c.controller >= 102;
        for (const int value : { 0, 1, 63, 64, 100, 126, 127 })
        {
            MarovelAudioProcessor processor;
            HostRecorder host;
            auto* parameter = processor.parameters.getParameter (c.parameterId);
            ASSERT_NE (parameter, nullptr) << c.parameterId;
            parameter->addListener (&host);

            processor.handleMidiMessage (Message::controllerEvent (1, c.controller, value));

            parameter->removeListener (&host);
            // A switch must be told exactly 0 or 1, with 64 as the threshold. A continuous target
            // is told value / 127, e.g. 64 gives about 0.504.
            const float expected = isSwitch ? (value >= 64 ? 1.0f : 0.0f) : (float) value / 127.0f;
            // Exactly one notification must arrive for one message.
            ASSERT_EQ (host.told.size(), 1u) << "CC " << c.controller << " value " << value;
            EXPECT_EQ (host.told[0], expected) << "CC " << c.controller << " value " << value;
        }
    }
}

// Finding the user's configuration folder reads ~/.config/user-dirs.dirs,
// which could be huge or a pipe that never delivers: the processor finds its
// presets folder once, at construction, and Program Change reads only the
// folder and the preset file.
TEST_F (ProgramChange, DoesNotReadTheUsersFolderSettingsOnTheAudioThread)
{
    // Constructed while user-dirs.dirs does not yet exist (mkfifo below would fail if it did), so
    // only the Program Change can meet the pipe.
    MarovelAudioProcessor processor;
    const auto settings = home.folder.getChildFile (".config").getChildFile ("user-dirs.dirs");
    ASSERT_EQ (mkfifo (settings.getFullPathName().toRawUTF8(), 0644), 0);

    // Run on another thread, so a blocked read shows up as a timeout rather than a hung test run.
    auto recall = std::async (std::launch::async, [&] { processor.handleMidiMessage (Message::programChange (1, 13)); });
    if (recall.wait_for (std::chrono::seconds (10)) != std::future_status::ready)
    {
        ADD_FAILURE() << "Program Change blocked on the folder settings file";
        // Opening the pipe for writing lets a reader blocked in open return, so the thread can be
        // joined. With O_NONBLOCK the open fails rather than blocks when no reader is waiting,
        // hence the check.
        const int writer = ::open (settings.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close (writer);
        recall.wait();
    }
    // Program 13 is b.marovel, whose master level is 0.2.
    EXPECT_FLOAT_EQ (parameterValue (processor, paramids::masterLevel), 0.2f);  // b.marovel
    // Removes the pipe so it is not left in the home folder.
    settings.deleteFile();
}

// Events inside one processBlock take effect in buffer order, and the engine must match the
// parameters once the block ends. Factory program 0 sets master level 1 and routing 1. A CC 7
// after it therefore wins (0), while one before it is overwritten (1).
TEST (MidiControl, EventsOfABlockActInOrderBeforeTheHandOver)
{
    struct Case
    {
        const char* name;
        std::vector<Message> events;
        float masterLevel;
        int seriesRouting;
    };
    const auto cc = [] (int controller, int value) { return Message::controllerEvent (1, controller, value); };
    const auto pc = [] (int program) { return Message::programChange (1, program); };

    const Case cases[] = {
        { "PC 0 then CC 7 at 0", { pc (0), cc (7, 0) }, 0.0f, 1 },
        { "CC 7 at 0 then PC 0", { cc (7, 0), pc (0) }, 1.0f, 1 },
        { "PC 0 then CC 105 at 0", { pc (0), cc (105, 0) }, 1.0f, 0 },
        { "three CC 7, the last wins", { cc (7, 10), cc (7, 127), cc (7, 64) }, 1.01f, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MarovelAudioProcessor processor;
        // Prepared for 48 kHz and blocks of 32 samples, which the audio buffer below matches.
        processor.prepareToPlay (48000.0, 32);

        juce::MidiBuffer midi;
        int samplePosition = 0;
        for (const auto& event : c.events)
            midi.addEvent (event, samplePosition += 3);
        juce::AudioBuffer<float> audio (2, 32);
        audio.clear();
        processor.processBlock (audio, midi);

        EXPECT_FLOAT_EQ (processor.engine.masterLevel, c.masterLevel);
        EXPECT_EQ (processor.engine.seriesRouting, c.seriesRouting);
        // The engine's master level must equal the parameter's value exactly once the block has
        // run.
        EXPECT_EQ (parameterValue (processor, paramids::masterLevel), processor.engine.masterLevel);
    }
}
} // namespace
