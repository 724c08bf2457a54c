#include "EngineTestSupport.h"

#include "engine/AlgorithmBank.h"
#include "engine/AlgorithmSlots.h"
#include "engine/DualReverbEngine.h"
#include "plugin/ParameterLayout.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// Holds the sound of every algorithm and of the engine's own path to what it
// was when the data file was recorded. Each row plays a fixed script (an
// impulse, noise bursts, silence, every control moved through several values)
// and reduces the output to a fingerprint: per block of fingerprintBlock
// samples and per channel, the block's RMS and its correlation with a fixed
// pseudo-random +-1 sequence. The correlation changes with any shift, sign or
// reshaping of the signal, so a changed delay length, gain, LFO phase or rate
// shows in it even where the level stays the same.
//
// After an intended change of sound, re-record the data, and review it as one
// visible diff:
//     MAROVEL_RECORD_SOUND=1 build/tests/marovel_tests --gtest_filter='SoundRegression*'
// A normal run never writes the file; a missing or malformed file fails.

using enginetest::Noise;

namespace
{
constexpr int fingerprintBlock = 4096;
constexpr int controlBlock = 64;  // controls are handed over once per host block of this size

// How far a fingerprint value may move: a fraction of the recorded RMS of its
// block, for the RMS and for the correlation, plus absoluteTolerance for
// near-silent blocks.
//
// Builds with another compiler, optimisation level or floating-point
// contraction round differently. A GCC Debug -O0 build gave the Release
// recording exactly; GCC 12 and clang 14 at -O3 -march=native
// -ffp-contract=fast (fused multiply-adds) moved the RMS by at most 1e-5 and
// the correlation by at most 3.2e-4 in the default rows, so the default
// figures sit 10 and 6 times above that. A single changed constant moves some
// block much further: a feedback gain of 0.98828 written 0.98882 moves the
// RMS by 2.9e-4 within the run, a diffuser gain of 0.6484 written 0.6448 the
// correlation by 1.5e-2, a delay length one sample off or with two digits
// swapped, an LFO's start phase or rate by 0.18 to 3.6 times the RMS.
//
// Bloom and the octave stage (whose bands flip on sign crossings) turn the
// same rounding into up to 6e-3 (RMS) and 2.5e-2 (correlation); their rows
// take the wide figures, 3 and 4 times above that, which a changed Bloom
// phase or diffuser factor still exceeds several times over.
struct Tolerance
{
    double rms, correlation;
};
constexpr Tolerance defaultTolerance { 1e-4, 2e-3 };
constexpr Tolerance roundingSensitive { 2e-2, 1e-1 };
constexpr double absoluteTolerance = 1e-7;

// ---------------------------------------------------------------------------
// The script

// The input every row plays: a left impulse, a negative right impulse at
// 50 ms, a stereo noise burst from 150 to 250 ms, an impulse on both sides at
// 550 ms, a burst from 720 to 800 ms with the right side at minus half the
// left, a half-level left impulse at 1.2 s, silence in between and after.
struct ScriptInput
{
    double rate;
    Noise left { 0x2545f491u, 0.5f };
    Noise right { 0x9e3779b9u, 0.5f };

    bool within (int n, double from, double to) const { return n >= (int) (from * rate) && n < (int) (to * rate); }
    bool at (int n, double t) const { return n == (int) (t * rate); }

    void next (int n, float& l, float& r)
    {
        l = r = 0.0f;
        if (n == 0)
            l = 1.0f;
        if (at (n, 0.05))
            r = -0.5f;
        if (within (n, 0.15, 0.25))
        {
            l = left.next();
            r = right.next();
        }
        if (at (n, 0.55))
            l = r = 0.8f;
        if (within (n, 0.72, 0.80))
        {
            l = left.next();
            r = -0.5f * l;
        }
        if (at (n, 1.2))
            l = 0.5f;
    }
};

// The controls of an algorithm at a point of its script. Between keyframes
// every control moves in a straight line; two keyframes at one time make a jump.
struct Keyframe
{
    double at;
    float decay, pot1, pot2, wet, dry, predelay, damping, feedback, lowEnd;
};

constexpr Keyframe algorithmScript[] = {
    //  at   decay  pot1  pot2  wet   dry   pre   damp  fdbk  low end
    { 0.00, 0.50f, 0.50f, 0.50f, 0.80f, 0.50f, 0.10f, 0.50f, 0.45f, 0.80f },
    { 0.35, 0.85f, 0.15f, 0.90f, 1.00f, 0.00f, 0.30f, 0.20f, 0.80f, 0.30f },
    { 0.70, 0.20f, 0.95f, 0.10f, 0.60f, 1.00f, 0.00f, 0.90f, 0.20f, 1.00f },
    { 0.70, 0.70f, 0.30f, 0.70f, 0.90f, 0.20f, 0.45f, 0.40f, 0.65f, 0.10f },
    { 1.10, 1.00f, 1.00f, 0.00f, 1.00f, 0.30f, 0.60f, 0.00f, 1.00f, 0.00f },
    { 1.50, 0.35f, 0.00f, 1.00f, 0.50f, 0.70f, 0.20f, 0.70f, 0.60f, 0.50f },
};
constexpr double algorithmSeconds = 1.5;

// The algorithm controls at time t, in the engine's record.
EngineParameters algorithmControlsAt (double t)
{
    const auto* k = std::begin (algorithmScript);
    while (k + 1 != std::end (algorithmScript) && (k + 1)->at <= t)
        ++k;
    const auto* next = k + 1 == std::end (algorithmScript) ? k : k + 1;
    const float x = next == k ? 0.0f : (float) ((t - k->at) / (next->at - k->at));
    const auto mix = [x] (float a, float b) { return a + (b - a) * x; };

    EngineParameters p;
    p.decay = mix (k->decay, next->decay);
    p.pot1 = mix (k->pot1, next->pot1);
    p.pot2 = mix (k->pot2, next->pot2);
    p.wet = mix (k->wet, next->wet);
    p.dry = mix (k->dry, next->dry);
    p.predelay = mix (k->predelay, next->predelay);
    p.damping = mix (k->damping, next->damping);
    p.extFeedback = mix (k->feedback, next->feedback);
    p.extLowEnd = mix (k->lowEnd, next->lowEnd);
    return p;
}

// ---------------------------------------------------------------------------
// The fingerprint

struct Fingerprint
{
    std::vector<double> rms[2], correlation[2];  // per block; [0] left, [1] right
};

class FingerprintCollector
{
public:
    void add (float l, float r)
    {
        sequence = sequence * 1664525u + 1013904223u;
        const float x[2] { l, r };
        for (int c = 0; c < 2; ++c)
        {
            const bool negative = ((sequence >> (31 - c)) & 1u) != 0;
            squares[c] += (double) x[c] * x[c];
            products[c] += negative ? -(double) x[c] : (double) x[c];
        }
        if (++count == fingerprintBlock)
            endBlock();
    }

    Fingerprint finish()
    {
        if (count > 0)
            endBlock();
        return std::move (result);
    }

private:
    void endBlock()
    {
        for (int c = 0; c < 2; ++c)
        {
            result.rms[c].push_back (std::sqrt (squares[c] / count));
            result.correlation[c].push_back (products[c] / std::sqrt ((double) count));
            squares[c] = products[c] = 0.0;
        }
        count = 0;
    }

    std::uint32_t sequence = 0x6a09e667u;
    double squares[2] {}, products[2] {};
    int count = 0;
    Fingerprint result;
};

// ---------------------------------------------------------------------------
// The rows

struct SoundRow
{
    std::string name;
    std::vector<float> rates;
    std::function<Fingerprint (float rate)> run;
    Tolerance tolerance = defaultTolerance;
};

void PrintTo (const SoundRow& r, std::ostream* os) { *os << r.name; }

std::string nameOfSlot (int slot) { return algorithmNames[enginetest::choiceForSlot (slot)].toStdString(); }

// Plays the script's input for `seconds` through `process (inL, inR, outL, outR)`,
// calling `setControls (time in seconds)` at the start of every host block, and
// gives the output's fingerprint.
template <typename SetControls, typename Process>
Fingerprint playScript (float rate, double seconds, SetControls&& setControls, Process&& process)
{
    juce::ScopedNoDenormals noDenormals;
    ScriptInput input { rate };
    FingerprintCollector fingerprint;
    for (int n = 0, length = (int) (seconds * rate); n < length; ++n)
    {
        if (n % controlBlock == 0)
            setControls (n / (double) rate);
        float inL, inR, l, r;
        input.next (n, inL, inR);
        process (inL, inR, l, r);
        fingerprint.add (l, r);
    }
    return fingerprint.finish();
}

// The algorithm alone, driven as the bank drives it, controls included.
template <typename Algorithm>
Fingerprint runAlgorithm (float rate)
{
    auto algorithm = std::make_unique<Algorithm>();
    algorithm->prepare (rate);
    return playScript (
        rate, algorithmSeconds,
        [&] (double t) { applyEngineParameters (*algorithm, algorithmControlsAt (t)); },
        [&] (float inL, float inR, float& l, float& r) { algorithm->process (inL, inR, l, r); });
}

template <std::size_t... Slots>
void addAlgorithmRows (std::vector<SoundRow>& rows, std::index_sequence<Slots...>)
{
    (rows.push_back ({ nameOfSlot ((int) Slots), { 48000.0f, 44100.0f }, &runAlgorithm<AlgorithmAt<Slots>>,
                       Slots == bloomSlot ? roundingSensitive : defaultTolerance }), ...);
}

// Everything the processor hands the dual engine once per block.
struct EngineSetting
{
    EngineParameters a, b;
    bool spill = false;
    float fadeInMs = 80.0f, tailMs = 800.0f;
    std::int32_t routing = 0;
    float masterLevel = 1.0f;
};

using EngineScript = std::function<EngineSetting (double t)>;

Fingerprint runEngine (const EngineScript& script, double seconds, float rate)
{
    auto engine = std::make_unique<DualReverbEngine>();
    engine->prepare (rate);
    return playScript (
        rate, seconds,
        [&] (double t)
        {
            auto s = script (t);
            s.a.tail = s.b.tail = spilloverTailAmount (s.spill, s.tailMs);
            engine->setSpillover (s.spill, s.fadeInMs, s.tailMs);
            engine->engineA.setParameters (s.a);
            engine->engineB.setParameters (s.b);
            engine->seriesRouting = s.routing;
            engine->masterLevel = s.masterLevel;
        },
        [&] (float inL, float inR, float& l, float& r) { engine->processSample (inL, inR, l, r); });
}

// A value that moves in straight lines through (time, value) points.
float path (double t, std::initializer_list<std::pair<double, float>> points)
{
    auto previous = *points.begin();
    for (const auto& point : points)
    {
        if (t < point.first)
            return previous.second + (point.second - previous.second)
                                   * (float) ((t - previous.first) / (point.first - previous.first));
        previous = point;
    }
    return previous.second;
}

// Engine A on one algorithm, engine B off.
EngineSetting singleEngine (int slot)
{
    EngineSetting s;
    s.a.algo = enginetest::choiceForSlot (slot);
    s.a.decay = 0.6f;
    s.a.wet = 0.9f;
    s.a.dry = 0.6f;
    s.b.enabled = false;
    return s;
}

// One engine alone on one algorithm: the slot's output trim, the input gate
// and the default cuts.
Fingerprint runSlotThroughEngine (int slot, float rate)
{
    auto engine = std::make_unique<ReverbEngine>();
    engine->prepare (rate);
    auto p = singleEngine (slot).a;
    p.tail = spilloverTailAmount (false, 800.0f);
    engine->setSpillTiming (false, 80.0f, 800.0f);
    engine->setParameters (p);
    return playScript (
        rate, 0.3, [] (double) {},
        [&] (float inL, float inR, float& l, float& r) { engine->processSample (inL, inR, l, r); });
}

EngineSetting octaveScript (double t, int mode)
{
    auto s = singleEngine (roomSlot);
    s.a.octaveEnabled = true;
    s.a.octaveMode = mode;
    s.a.octaveLevel = path (t, { { 0.0, 0.5f }, { 0.4, 0.9f }, { 0.8, 0.3f } });
    s.a.octaveDry = path (t, { { 0.0, 1.0f }, { 0.4, 0.4f }, { 0.8, 0.8f } });
    s.a.octaveFeedback = path (t, { { 0.0, 0.0f }, { 0.5, 0.6f }, { 0.9, 0.2f } });
    return s;
}

void addEngineRows (std::vector<SoundRow>& rows)
{
    const auto add = [&rows] (std::string name, double seconds, EngineScript script,
                              Tolerance tolerance = defaultTolerance)
    {
        rows.push_back ({ "Engine" + name, { 48000.0f },
                          [seconds, script] (float rate) { return runEngine (script, seconds, rate); }, tolerance });
    };

    for (int slot = 0; slot < algorithmSlotCount; ++slot)
        rows.push_back ({ "Engine" + nameOfSlot (slot), { 48000.0f },
                          [slot] (float rate) { return runSlotThroughEngine (slot, rate); },
                          slot == bloomSlot ? roundingSensitive : defaultTolerance });

    add ("Cuts", 1.5, [] (double t)
    {
        auto s = singleEngine (hallSlot);
        s.a.lowcut = path (t, { { 0.0, 0.0f }, { 0.6, 0.7f }, { 1.0, 0.2f }, { 1.5, 0.5f } });
        s.a.highcut = path (t, { { 0.0, 0.0f }, { 0.6, 0.8f }, { 1.0, 0.3f }, { 1.5, 0.6f } });
        return s;
    });

    add ("OctaveDown", 1.0, [] (double t) { return octaveScript (t, 0); }, roundingSensitive);
    add ("OctaveUp", 1.0, [] (double t) { return octaveScript (t, 1); }, roundingSensitive);
    add ("OctaveDual", 1.0, [] (double t) { return octaveScript (t, 2); }, roundingSensitive);

    // Both engines on in parallel, their pans swept apart and across.
    add ("Pan", 1.2, [] (double t)
    {
        auto s = singleEngine (roomSlot);
        s.b = s.a;
        s.b.algo = enginetest::choiceForSlot (cathedralSlot);
        s.a.pan = path (t, { { 0.0, 0.5f }, { 0.4, 0.0f }, { 1.0, 1.0f }, { 1.2, 0.7f } });
        s.b.pan = path (t, { { 0.0, 0.5f }, { 0.4, 1.0f }, { 1.0, 0.2f } });
        return s;
    });

    // Spillover off: each switch fades the old algorithm out, then the new one in.
    add ("CrossfadeSwitch", 1.5, [] (double t)
    {
        auto s = singleEngine (t < 0.3 ? springSlot : t < 0.7 ? cloudSlot : t < 1.0 ? bloomSlot : expandSlot);
        s.fadeInMs = 40.0f;
        s.tailMs = 150.0f;
        return s;
    });

    // Spillover on: immediate switches under the ghost loop of the old sound,
    // then the engine switched off (its tail drains) and on again.
    add ("SpilloverSwitch", 1.5, [] (double t)
    {
        auto s = singleEngine (t < 0.35 ? hallSlot : t < 0.75 ? spiralSlot : dividedSlot);
        s.spill = true;
        s.fadeInMs = 60.0f;
        s.tailMs = 900.0f;
        s.a.enabled = t < 1.0 || t >= 1.3;
        return s;
    });

    // A into B, and the master level moved.
    add ("SeriesMasterLevel", 1.2, [] (double t)
    {
        auto s = singleEngine (plateSlot);
        s.b = s.a;
        s.b.algo = enginetest::choiceForSlot (infiniteSlot);
        s.routing = 1;
        s.masterLevel = path (t, { { 0.0, 1.0f }, { 0.5, 0.4f }, { 1.2, 0.8f } });
        return s;
    });
}

const std::vector<SoundRow>& soundRows()
{
    static const auto rows = []
    {
        std::vector<SoundRow> r;
        addAlgorithmRows (r, std::make_index_sequence<algorithmSlotCount>());
        addEngineRows (r);
        return r;
    }();
    return rows;
}

// ---------------------------------------------------------------------------
// The data file: comment lines start with '#'; every other line is
//     <row> <rate> <L|R> <rms|corr> <count> <value>...

const char* const dataPath = MAROVEL_SOUND_DATA;

std::string keyOf (const std::string& row, float rate, int channel, bool correlation)
{
    return row + " " + std::to_string ((int) rate) + (channel == 0 ? " L" : " R") + (correlation ? " corr" : " rms");
}

using FingerprintData = std::map<std::string, std::vector<double>>;

void addToData (FingerprintData& data, const SoundRow& row, float rate, const Fingerprint& f)
{
    for (int c = 0; c < 2; ++c)
    {
        data[keyOf (row.name, rate, c, false)] = f.rms[c];
        data[keyOf (row.name, rate, c, true)] = f.correlation[c];
    }
}

// Reads the data file; on failure returns false with the reason in `error`.
bool readData (FingerprintData& data, std::string& error)
{
    std::ifstream file (dataPath);
    if (! file)
    {
        error = std::string ("cannot open ") + dataPath;
        return false;
    }
    std::string line;
    for (int lineNumber = 1; std::getline (file, line); ++lineNumber)
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields (line);
        std::string name, rate, channel, kind;
        std::size_t count = 0;
        fields >> name >> rate >> channel >> kind >> count;
        std::vector<double> values (count);
        for (auto& v : values)
            fields >> v;
        std::string extra;
        if (! fields || (channel != "L" && channel != "R") || (kind != "rms" && kind != "corr")
            || count == 0 || (fields >> extra) || ! std::all_of (values.begin(), values.end(), [] (double v) { return std::isfinite (v); }))
        {
            error = std::string (dataPath) + ":" + std::to_string (lineNumber) + " is malformed";
            return false;
        }
        const auto key = name + " " + rate + " " + channel + " " + kind;
        if (! data.emplace (key, std::move (values)).second)
        {
            error = std::string (dataPath) + ":" + std::to_string (lineNumber) + " repeats " + key;
            return false;
        }
    }
    if (data.empty())
    {
        error = std::string (dataPath) + " holds no fingerprint";
        return false;
    }
    return true;
}

bool writeData (const FingerprintData& data, std::string& error)
{
    std::ofstream file (dataPath, std::ios::trunc);
    file << "# The recorded sound of every algorithm and of the engine path, checked by\n"
            "# tests/SoundRegressionTest.cpp. Per block of " << fingerprintBlock << " samples and per channel:\n"
            "# the RMS, and the sum of the samples times a fixed +-1 sequence over the square\n"
            "# root of the block length. Written by\n"
            "#     MAROVEL_RECORD_SOUND=1 build/tests/marovel_tests --gtest_filter='SoundRegression*'\n"
            "# row rate channel kind count values...\n";
    char number[32];
    for (const auto& [key, values] : data)
    {
        file << key << ' ' << values.size();
        for (double v : values)
        {
            std::snprintf (number, sizeof (number), " %.7g", v);
            file << number;
        }
        file << '\n';
    }
    if (! file)
        error = std::string ("cannot write ") + dataPath;
    return (bool) file;
}

bool recording()
{
    const char* flag = std::getenv ("MAROVEL_RECORD_SOUND");
    return flag != nullptr && std::strcmp (flag, "1") == 0;
}

// The data file, read once per process.
const FingerprintData& recordedData (std::string& error)
{
    static std::string readError;
    static const FingerprintData data = []
    {
        FingerprintData d;
        if (! readData (d, readError))
            d.clear();
        return d;
    }();
    error = readError;
    return data;
}

std::string howToRecord()
{
    return "; the data is written only by MAROVEL_RECORD_SOUND=1 build/tests/marovel_tests "
           "--gtest_filter='SoundRegression*', after an intended change of sound";
}
} // namespace

// Recording mode writes the data file from the current code. Otherwise the
// file must hold exactly the rows, rates and channels of the table, so that a
// row added or renamed without a recording, or a stale leftover, fails.
TEST (SoundRegressionData, HoldsExactlyTheTableOrIsRecorded)
{
    const auto& rows = soundRows();
    if (recording())
    {
        FingerprintData data;
        for (const auto& row : rows)
            for (const float rate : row.rates)
                addToData (data, row, rate, row.run (rate));
        std::string error;
        ASSERT_TRUE (writeData (data, error)) << error;
        GTEST_SKIP() << "recorded " << data.size() << " fingerprints to " << dataPath << "; nothing was checked";
    }

    std::string error;
    const auto& data = recordedData (error);
    ASSERT_TRUE (error.empty()) << error << howToRecord();

    std::set<std::string> expected;
    for (const auto& row : rows)
        for (const float rate : row.rates)
            for (int c = 0; c < 2; ++c)
                for (const bool correlation : { false, true })
                    expected.insert (keyOf (row.name, rate, c, correlation));
    for (const auto& key : expected)
        EXPECT_EQ (data.count (key), 1u) << "no recording of " << key << howToRecord();
    for (const auto& entry : data)
        EXPECT_EQ (expected.count (entry.first), 1u) << "recording of " << entry.first << " has no row" << howToRecord();
}

class EveryRow : public testing::TestWithParam<SoundRow> {};

TEST_P (EveryRow, MatchesTheRecording)
{
    if (recording())
        GTEST_SKIP() << "recording: SoundRegressionData writes the data file";

    std::string error;
    const auto& data = recordedData (error);
    ASSERT_TRUE (error.empty()) << error << howToRecord();

    const auto& row = GetParam();
    for (const float rate : row.rates)
    {
        const auto measured = row.run (rate);
        for (int c = 0; c < 2; ++c)
        {
            const auto rmsKey = keyOf (row.name, rate, c, false);
            const auto corrKey = keyOf (row.name, rate, c, true);
            const auto rms = data.find (rmsKey);
            const auto corr = data.find (corrKey);
            ASSERT_TRUE (rms != data.end() && corr != data.end()) << "no recording of " << rmsKey << howToRecord();
            ASSERT_EQ (rms->second.size(), measured.rms[c].size()) << rmsKey << ": blocks" << howToRecord();
            ASSERT_EQ (corr->second.size(), measured.correlation[c].size()) << corrKey << ": blocks" << howToRecord();

            int failing = 0, first = -1;
            for (std::size_t i = 0; i < measured.rms[c].size(); ++i)
            {
                const double level = rms->second[i];
                if (std::abs (measured.rms[c][i] - level) > row.tolerance.rms * level + absoluteTolerance
                    || std::abs (measured.correlation[c][i] - corr->second[i]) > row.tolerance.correlation * level + absoluteTolerance)
                    if (failing++ == 0)
                        first = (int) i;
            }
            if (failing > 0)
            {
                const auto i = (std::size_t) first;
                ADD_FAILURE() << row.name << " at " << rate << " Hz, " << (c == 0 ? "left" : "right") << ": "
                              << failing << " of " << measured.rms[c].size() << " blocks differ, the first at "
                              << (double) (i * fingerprintBlock) / rate << " s: rms " << measured.rms[c][i]
                              << " (recorded " << rms->second[i] << "), correlation " << measured.correlation[c][i]
                              << " (recorded " << corr->second[i] << ")" << howToRecord();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (SoundRegression, EveryRow, testing::ValuesIn (soundRows()),
                          [] (const testing::TestParamInfo<SoundRow>& info) { return info.param.name; });
