/*
 * Helpers shared by the preset tests: two scoped guards give a test its own temporary folder, and
 * one of them also points HOME at that folder and puts HOME back afterwards. The comparison
 * functions check a whole Preset field by field with non-fatal GoogleTest expectations, each
 * failure tagged with the field name and the caller's where label. The parameter helpers read or
 * set a processor's values in real units through its parameter tree. The guards clean up in their
 * destructors, so they must outlive any file a test writes into their folders.
 */
#pragma once

#include "plugin/ParameterLayout.h"
#include "plugin/PluginProcessor.h"
#include "presets/Preset.h"
#include "support/ScopedFileSizeLimit.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

// Points HOME at a fresh temporary folder for the lifetime of the object, so
// that the presets folder lands there and never in the real home.
class ScopedTemporaryHome
{
public:
    // Reads HOME before overwriting it, so the destructor can tell a HOME that was unset
    // (previousHome empty) from one that must be put back.
    ScopedTemporaryHome()
    {
        if (const char* home = std::getenv ("HOME"))
            previousHome = std::string (home);
        // createTempFile only yields an unused path in the temp folder; createDirectory then turns
        // that path into the folder.
        folder = juce::File::createTempFile ("marovel-home");
        folder.createDirectory();
        // The final argument 1 overwrites any HOME already set.
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    // Restores HOME first, then deletes the folder together with everything the test wrote into
    // it.
    ~ScopedTemporaryHome()
    {
        if (previousHome)
            setenv ("HOME", previousHome->c_str(), 1);
        else
            unsetenv ("HOME");
        folder.deleteRecursively();
    }

    // Copying is deleted because two copies would both restore HOME and both delete the same
    // folder.
    ScopedTemporaryHome (const ScopedTemporaryHome&) = delete;
    ScopedTemporaryHome& operator= (const ScopedTemporaryHome&) = delete;

    juce::File folder;

private:
    std::optional<std::string> previousHome;
};

// A temporary folder, removed with everything in it.
struct ScopedTemporaryFolder
{
    ScopedTemporaryFolder() { folder.createDirectory(); }
    ~ScopedTemporaryFolder() { folder.deleteRecursively(); }
    ScopedTemporaryFolder (const ScopedTemporaryFolder&) = delete;
    ScopedTemporaryFolder& operator= (const ScopedTemporaryFolder&) = delete;

    // This member is initialised before the constructor body runs, so the path already exists when
    // createDirectory is called.
    juce::File folder { juce::File::createTempFile ("marovel-presets") };
};

// Floats compare exactly, NaN equal to NaN: a round trip must give back the
// very value, and a NaN read from a file must stay a NaN in the record.
inline bool sameFloat (float a, float b)
{
    // Example: sameFloat(NaN, NaN) is true and sameFloat(NaN, 1.0f) is false; sameFloat(0.0f,
    // -0.0f) is true because == treats the two zeros as equal.
    return (std::isnan (a) && std::isnan (b)) || a == b;
}

inline void expectSameEngine (const PresetEngine& expected, const PresetEngine& actual, const std::string& where)
{
    SCOPED_TRACE (where);
    EXPECT_EQ (expected.enabled, actual.enabled);
    EXPECT_EQ (expected.algo, actual.algo);
    // Each float field is paired with its name, so one loop compares them all and a failure names
    // the field; a float added to PresetEngine is not compared until it is listed here.
    const std::pair<const char*, std::pair<float, float>> floats[] = {
        { "decay", { expected.decay, actual.decay } },
        { "pot1", { expected.pot1, actual.pot1 } },
        { "pot2", { expected.pot2, actual.pot2 } },
        { "wet", { expected.wet, actual.wet } },
        { "dry", { expected.dry, actual.dry } },
        { "predelay", { expected.predelay, actual.predelay } },
        { "damping", { expected.damping, actual.damping } },
        { "lowcut", { expected.lowcut, actual.lowcut } },
        { "highcut", { expected.highcut, actual.highcut } },
        { "tail", { expected.tail, actual.tail } },
        { "pan", { expected.pan, actual.pan } },
        { "ext_feedback", { expected.ext_feedback, actual.ext_feedback } },
        { "ext_lowend", { expected.ext_lowend, actual.ext_lowend } },
        { "octave.level", { expected.octave.level, actual.octave.level } },
        { "octave.dry", { expected.octave.dry, actual.octave.dry } },
        { "octave.feedback", { expected.octave.feedback, actual.octave.feedback } },
    };
    for (const auto& [name, values] : floats)
        EXPECT_PRED2 (sameFloat, values.first, values.second) << name;
    EXPECT_EQ (expected.octave.enabled, actual.octave.enabled);
    EXPECT_EQ (expected.octave.mode, actual.octave.mode);
}

// where defaults to empty, which still adds a trace entry; the two engine comparisons nest their
// own engineA or engineB trace inside it.
inline void expectSamePreset (const Preset& expected, const Preset& actual, const std::string& where = {})
{
    SCOPED_TRACE (where);
    EXPECT_EQ (expected.name, actual.name);
    EXPECT_EQ (expected.author, actual.author);
    EXPECT_EQ (expected.description, actual.description);
    EXPECT_EQ (expected.routing, actual.routing);
    EXPECT_EQ (expected.spillover, actual.spillover);
    EXPECT_PRED2 (sameFloat, expected.masterLevel, actual.masterLevel);
    expectSameEngine (expected.engineA, actual.engineA, "engineA");
    expectSameEngine (expected.engineB, actual.engineB, "engineB");
}

// Every parameter's current real value, by ID, in layout order.
inline std::vector<std::pair<juce::String, float>> snapshotParameters (const MarovelAudioProcessor& processor)
{
    std::vector<std::pair<juce::String, float>> values;
    // Parameters that are not AudioProcessorParameterWithID are skipped; the stored value is the
    // raw value in real units from the tree, not the normalized 0..1 one.
    for (auto* parameter : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            values.emplace_back (withId->getParameterID(),
                                 processor.parameters.getRawParameterValue (withId->getParameterID())->load());
    return values;
}

inline float parameterValue (const MarovelAudioProcessor& processor, const juce::String& id)
{
    const auto* value = processor.parameters.getRawParameterValue (id);
    // A missing ID records a non-fatal failure and returns NaN, so the test goes on running.
    EXPECT_NE (value, nullptr) << id;
    return value != nullptr ? value->load() : std::nanf ("");
}

inline void setParameter (MarovelAudioProcessor& processor, const juce::String& id, float realValue)
{
    auto* parameter = processor.parameters.getParameter (id);
    // On a missing ID, ASSERT_NE returns only from this helper; the calling test keeps running.
    ASSERT_NE (parameter, nullptr) << id;
    // setValueNotifyingHost takes a normalized value, so the real value is first mapped into 0..1
    // using the parameter's own range.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (realValue));
}
