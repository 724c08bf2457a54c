#include "EngineTestSupport.h"

#include "engine/DualReverbEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <limits>

using namespace enginetest;

TEST (ReverbEngine, AlgoChoiceIsClampedAndMappedToItsSlot)
{
    struct Case { int algo; int slot; };
    const Case cases[] = { { -5, springSlot }, { 0, springSlot }, { 1, plateSlot }, { 3, cathedralSlot },
                           { 12, bloomSlot }, { 99, bloomSlot } };
    ReverbEngine engine;
    engine.prepare (48000.0f);
    for (const auto& c : cases)
    {
        EngineParameters p;
        p.algo = c.algo;
        engine.setParameters (p);
        EXPECT_EQ (engine.bank.targetSlot, c.slot) << "algo " << c.algo;
    }
}

namespace
{
struct DrainCase
{
    const char* name;
    bool ringFirst;            // fill the reverb with sound before switching off
    float tailSeconds;
    long spilloverOffAfter;    // samples into the drain at which spillover is turned off; -1: never
    double expectedLength;     // samples from switch-off to the end of the drain
    double tolerance;
};

EngineParameters ringingSpring (float tailSeconds)
{
    auto p = parametersFor (springSlot, tailSeconds);
    p.decay = 1.0f;
    p.wet = 1.0f;
    return p;
}
} // namespace

TEST (ReverbEngine, DrainStopsOnGainOrOnFiftyMillisecondsOfSilence)
{
    juce::ScopedNoDenormals noDenormals;

    const DrainCase cases[] = {
        // Nothing to drain: the envelope falls from 1 below 0.0001 in 9206
        // samples, then 2401 more samples of silence end it.
        { "silence rule", false, 10.0f, -1, 9206.0 + 2400.0, 2.0 },
        // A loud tail: the gain falls below -60 dB after the tail time.
        // (float steps of the gain drift a few samples over a long drain).
        { "gain rule", true, 0.6f, -1, 0.6 * 48000.0, 30.0 },
        // Spillover turned off mid-drain: the gain goes on falling at 60 dB
        // per 0.06 s from where 1000 samples of the 5 s tail left it.
        { "spillover off mid-drain", true, 5.0f, 1000, 1000.0 + 2880.0 * (1.0 - 1000.0 / 240000.0), 3.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto p = ringingSpring (c.tailSeconds);
        auto engine = makeSettledEngine (48000.0f, p, true, 80.0f, c.tailSeconds * 1000.0f);
        Noise noise;
        float l, r;
        if (c.ringFirst)
            for (int i = 0; i < 48000; ++i)
                engine->processSample (noise.next(), noise.next(), l, r);

        p.enabled = false;
        engine->setParameters (p);
        long length = 0;
        double tailEnergy = 0.0;
        while (engine->bank.tailGain > 0.0f && length < 20 * 48000)
        {
            if (length == c.spilloverOffAfter)
            {
                p.tail = 0.0f;
                engine->setParameters (p);
            }
            engine->processSample (0.0f, 0.0f, l, r);
            tailEnergy += (double) l * l;
            ++length;
        }
        EXPECT_NEAR ((double) length, c.expectedLength, c.tolerance);
        if (c.ringFirst)
            EXPECT_GT (tailEnergy, 1.0);

        // Over: input passes unchanged, and the reverb is silent when switched on.
        EXPECT_EQ (engine->bank.ghostGain, 0.0f);
        EXPECT_FALSE (engine->bank.historyValid);
        const float x = noise.next();
        engine->processSample (x, -x, l, r);
        EXPECT_EQ (l, x);
        EXPECT_EQ (r, -x);
    }
}

TEST (ReverbEngine, SwitchingOnDuringADrainCarriesTheTailLevelOn)
{
    juce::ScopedNoDenormals noDenormals;
    auto p = ringingSpring (2.0f);
    p.dry = 0.0f;
    // The slowest fade-in, so that the level right after switching on is the carried one.
    auto engine = makeSettledEngine (48000.0f, p, true, 10000.0f, 2000.0f);
    Noise noise;
    float l, r;
    for (int i = 0; i < 48000; ++i)
        engine->processSample (noise.next(), noise.next(), l, r);

    p.enabled = false;
    engine->setParameters (p);
    std::vector<float> out;
    for (int i = 0; i < 48000; ++i)  // half the tail time: the tail is 30 dB down
    {
        engine->processSample (0.0f, 0.0f, l, r);
        out.push_back (l);
    }
    const float tailGain = engine->bank.tailGain;
    ASSERT_NEAR (decibels (tailGain), -30.0, 0.5);

    p.enabled = true;
    engine->setParameters (p);
    EXPECT_FLOAT_EQ (engine->bank.fade, std::sqrt (tailGain));
    EXPECT_EQ (engine->bank.tailGain, 0.0f);
    for (int i = 0; i < 2000; ++i)
    {
        engine->processSample (0.0f, 0.0f, l, r);
        out.push_back (l);
    }

    // The level after switching on matches the tail just before (a restart
    // from silence would be some 50 dB down). The first 1000 samples are left
    // out: the low cut's state still holds the unscaled tail's lowest part.
    const double before = rms (out, 48000 - 1000, 48000);
    const double after = rms (out, 48000 + 1000, 48000 + 2000);
    EXPECT_NEAR (decibels (after / before), 0.0, 2.5);
}

TEST (ReverbEngine, WithoutSpilloverSwitchOffPassesInputAtOnceAndSilencesTheReverb)
{
    juce::ScopedNoDenormals noDenormals;
    auto p = ringingSpring (0.0f);
    auto engine = makeSettledEngine (48000.0f, p, false, 80.0f, 800.0f);
    Noise noise;
    float l, r;
    for (int i = 0; i < 48000; ++i)
        engine->processSample (noise.next(), noise.next(), l, r);

    p.enabled = false;
    engine->setParameters (p);
    for (int i = 0; i < 100; ++i)
    {
        const float x = noise.next(), y = noise.next();
        engine->processSample (x, y, l, r);
        ASSERT_EQ (l, x);
        ASSERT_EQ (r, y);
    }

    p.enabled = true;
    engine->setParameters (p);
    EXPECT_EQ (engine->bank.fade, 0.0f);
    double energy = 0.0;
    for (int i = 0; i < 48000; ++i)
    {
        engine->processSample (0.0f, 0.0f, l, r);
        if (i >= 5000)  // past the cut filters' own decay
            energy += (double) l * l + (double) r * r;
    }
    EXPECT_LT (energy, 1e-8);
}

TEST (ReverbEngine, OctaveSettingsAreClampedAndScaled)
{
    struct Case { int mode; float feedback; float level; int expectedMode; float expectedFeedback; };
    const Case cases[] = { { -3, -1.0f, 1.7f, 0, 0.0f }, { 1, 1.0f, 0.5f, 1, 1.5f }, { 7, 2.0f, 0.0f, 2, 1.5f },
                           { 2, 0.4f, 2.0f, 2, 0.6f } };
    ReverbEngine engine;
    engine.prepare (48000.0f);
    for (const auto& c : cases)
    {
        EngineParameters p;
        p.octaveEnabled = true;
        p.octaveMode = c.mode;
        p.octaveFeedback = c.feedback;
        p.octaveLevel = c.level;
        p.octaveDry = c.level + 1.0f;
        engine.setParameters (p);
        EXPECT_EQ (engine.octave.mode, c.expectedMode);
        EXPECT_FLOAT_EQ (engine.octave.feedback, c.expectedFeedback);
        EXPECT_EQ (engine.octave.level, c.level);
        EXPECT_EQ (engine.octave.dry, c.level + 1.0f);
    }
}

TEST (ReverbEngine, OctaveStageRunsOnlyWhileTheEngineIsOn)
{
    juce::ScopedNoDenormals noDenormals;
    auto p = parametersFor (plateSlot);
    p.wet = 0.0f;
    p.octaveEnabled = true;
    p.octaveLevel = 0.0f;
    p.octaveDry = 1.0f;
    auto engine = makeSettledEngine (48000.0f, p, false, 80.0f, 800.0f);

    // Two seconds for the algorithm's wet gain to glide to exactly 0.
    float l, r;
    for (int i = 0; i < 96000; ++i)
        engine->processSample (0.0f, 0.0f, l, r);

    // On: the stage delays the input by 5 samples (no wet is added).
    for (int i = 0; i < 5; ++i)
        engine->processSample (i == 0 ? 1.0f : 0.0f, 0.0f, l, r);
    engine->processSample (0.0f, 0.0f, l, r);
    EXPECT_NEAR (l, 1.0f, 1e-6f);

    // Off: the input passes at once.
    p.enabled = false;
    engine->setParameters (p);
    engine->processSample (0.25f, 0.0f, l, r);
    EXPECT_EQ (l, 0.25f);
}

TEST (ReverbEngine, TurningTheOctaveStageOffClearsItsFeedbackPath)
{
    juce::ScopedNoDenormals noDenormals;
    auto p = ringingSpring (0.0f);
    p.octaveEnabled = true;
    p.octaveFeedback = 1.0f;
    auto engine = makeSettledEngine (48000.0f, p, false, 80.0f, 800.0f);
    Noise noise;
    float l, r;
    for (int i = 0; i < 4800; ++i)
        engine->processSample (noise.next(), noise.next(), l, r);

    const auto feedbackHeld = [&engine]
    {
        float sum = 0.0f;
        for (float x : engine->octave.feedbackBlock) sum += std::abs (x);
        for (float x : engine->octave.feedbackDecimator.ring) sum += std::abs (x);
        return sum;
    };
    ASSERT_GT (feedbackHeld(), 0.0f);

    p.octaveEnabled = false;
    engine->setParameters (p);
    EXPECT_EQ (feedbackHeld(), 0.0f);
}

TEST (ReverbEngine, CutControlsGlideTheirPolesToTheMappedCutoffs)
{
    juce::ScopedNoDenormals noDenormals;
    struct Case { float lowcut, highcut, rate, lowHz, highHz; };
    const Case cases[] = { { 0.0f, 0.0f, 48000.0f, 20.0f, 20000.0f }, { 1.0f, 1.0f, 44100.0f, 1000.0f, 500.0f },
                           { 0.5f, 0.5f, 96000.0f, 141.42136f, 3162.2776f } };
    const auto pole = [] (float hz, float rate) { return std::exp (-6.2831855f * hz / rate); };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.lowcut << " / " << c.highcut << " at " << c.rate);
        auto engine = makeSettledEngine (c.rate, parametersFor (plateSlot), false, 80.0f, 800.0f);
        const float lowBefore = engine->bank.lowCutPole.value;
        auto p = parametersFor (plateSlot);
        p.lowcut = c.lowcut;
        p.highcut = c.highcut;
        engine->setParameters (p);
        EXPECT_NEAR (engine->bank.lowCutTarget, pole (c.lowHz, c.rate), 1e-5f);
        EXPECT_NEAR (engine->bank.highCutTarget, pole (c.highHz, c.rate), 1e-5f);

        // One time constant (0.03 s) later the pole is 63 % of the way there.
        float l, r;
        for (int i = 0; i < (int) (0.03f * c.rate); ++i)
            engine->processSample (0.0f, 0.0f, l, r);
        const float expected = lowBefore + (pole (c.lowHz, c.rate) - lowBefore) * (1.0f - std::exp (-1.0f));
        EXPECT_NEAR (engine->bank.lowCutPole.value, expected, 1e-4f);
    }
}

namespace
{
template <std::size_t... Slots>
bool sameAlgorithmBytes (const ReverbEngine& a, const ReverbEngine& b, std::index_sequence<Slots...>)
{
    return (... && (std::memcmp (std::get<Slots> (a.algorithms).get(), std::get<Slots> (b.algorithms).get(),
                                 sizeof (AlgorithmAt<Slots>)) == 0));
}
} // namespace

TEST (ReverbEngine, TwoPreparesEqualOne)
{
    juce::ScopedNoDenormals noDenormals;
    // Spring, so that both engines switch away from the slot prepare leaves
    // current: a stale history would show up as a ghost in one of them.
    auto p = ringingSpring (2.0f);
    p.octaveEnabled = true;
    p.octaveFeedback = 0.5f;

    auto once = std::make_unique<ReverbEngine>();
    auto twice = std::make_unique<ReverbEngine>();
    for (auto* e : { once.get(), twice.get() })
    {
        e->setSpillTiming (true, 120.0f, 2000.0f);
        e->setParameters (p);
    }

    // The second engine is first prepared at another rate and run dirty.
    Noise noise;
    float l, r;
    twice->prepare (44100.0f);
    for (int i = 0; i < 30000; ++i)
        twice->processSample (noise.next(), noise.next(), l, r);
    twice->prepare (48000.0f);
    once->prepare (48000.0f);

    EXPECT_TRUE (sameAlgorithmBytes (*once, *twice, std::make_index_sequence<algorithmSlotCount>()));
    EXPECT_TRUE (once->bank.snapshot == twice->bank.snapshot);

    Noise a, b;
    for (int i = 0; i < 96000; ++i)
    {
        float l1, r1, l2, r2;
        const float x = a.next(), y = a.next();
        const float x2 = b.next(), y2 = b.next();
        once->processSample (x, y, l1, r1);
        twice->processSample (x2, y2, l2, r2);
        ASSERT_EQ (l1, l2) << "sample " << i;
        ASSERT_EQ (r1, r2) << "sample " << i;
        ASSERT_EQ (once->bank.ghostGain, twice->bank.ghostGain) << "sample " << i;
    }
}

TEST (ReverbEngine, MemoryFootprint)
{
    ReverbEngine engine;
    EXPECT_EQ (engine.memoryFootprint(), 0u);  // construction allocates nothing
    engine.prepare (48000.0f);
    const auto bytes = engine.memoryFootprint();
    std::size_t objects = 0;
    for (auto size : algorithmObjectSizes)
        objects += size;
    EXPECT_EQ (bytes, 2 * objects + 2 * sizeof (AlgorithmBank::HistoryRing));

    std::cout << "[ MEMORY   ] one engine: " << bytes << " bytes (13 objects " << objects
              << ", snapshot " << engine.bank.snapshot.size() << ", history rings "
              << 2 * sizeof (AlgorithmBank::HistoryRing) << ")" << std::endl;
    RecordProperty ("engineBytes", std::to_string (bytes));
}

// ---------------------------------------------------------------------------
// Dual engine: input that is not a number, and use before or without prepare.

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

void configure (DualReverbEngine& dual, int routing)
{
    dual.seriesRouting = routing;
    dual.setSpillover (true, 80.0f, 3000.0f);
    auto a = ringingSpring (3.0f);
    auto b = ringingSpring (3.0f);
    b.algo = choiceForSlot (cathedralSlot);
    dual.engineA.setParameters (a);
    dual.engineB.setParameters (b);
}
} // namespace

TEST (DualReverbEngine, NonFiniteInputIsTakenAsSilenceAndTheReverbRecovers)
{
    juce::ScopedNoDenormals noDenormals;
    struct Case { const char* name; float left, right; int routing; };
    const Case cases[] = { { "NaN left, parallel", notANumber, 0.1f, 0 }, { "+inf right, series", 0.1f, infinity, 1 },
                           { "-inf both, parallel", -infinity, -infinity, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The twin gets 0 where the other gets the bad value: both must agree exactly.
        auto hit = std::make_unique<DualReverbEngine>();
        auto twin = std::make_unique<DualReverbEngine>();
        for (auto* d : { hit.get(), twin.get() })
        {
            configure (*d, c.routing);
            d->prepare (48000.0f);
            configure (*d, c.routing);
        }

        Noise n1, n2;
        double lateEnergy = 0.0;
        for (int i = 0; i < 3 * 48000; ++i)
        {
            float x1 = n1.next(), y1 = n1.next(), x2 = n2.next(), y2 = n2.next();
            if (i == 24000)
            {
                x1 = c.left;
                y1 = c.right;
                x2 = std::isfinite (c.left) ? c.left : 0.0f;
                y2 = std::isfinite (c.right) ? c.right : 0.0f;
            }
            if (i >= 48000)  // an impulse, then silence: the reverb must still ring
                x1 = y1 = x2 = y2 = (i == 48000 ? 1.0f : 0.0f);
            float l1, r1, l2, r2;
            hit->processSample (x1, y1, l1, r1);
            twin->processSample (x2, y2, l2, r2);
            ASSERT_TRUE (std::isfinite (l1) && std::isfinite (r1)) << "sample " << i;
            ASSERT_EQ (l1, l2) << "sample " << i;
            ASSERT_EQ (r1, r2) << "sample " << i;
            if (i > 48000 + 4800)
                lateEnergy += (double) l1 * l1;
        }
        EXPECT_GT (lateEnergy, 1e-3);
    }
}

TEST (DualReverbEngine, BypassStillPassesNonFiniteInputStraightThrough)
{
    auto dual = std::make_unique<DualReverbEngine>();
    dual->prepare (48000.0f);
    dual->masterBypass = true;
    float l, r;
    dual->processSample (notANumber, infinity, l, r);
    EXPECT_TRUE (std::isnan (l));
    EXPECT_EQ (r, infinity);
}

TEST (DualReverbEngine, UnusableSampleRateChangesNothing)
{
    juce::ScopedNoDenormals noDenormals;
    const float badRates[] = { 0.0f, -48000.0f, notANumber, infinity };

    // Never prepared: both routings pass the input through.
    for (const float rate : badRates)
        for (const int routing : { 0, 1 })
        {
            SCOPED_TRACE (testing::Message() << "rate " << rate << " routing " << routing);
            auto dual = std::make_unique<DualReverbEngine>();
            dual->seriesRouting = routing;
            dual->setSpillover (true, 80.0f, 800.0f);
            dual->engineA.setParameters (EngineParameters {});
            dual->prepare (rate);
            EXPECT_FALSE (dual->engineA.isPrepared());
            float l, r;
            dual->processSample (0.25f, -0.5f, l, r);
            EXPECT_FLOAT_EQ (l, 0.25f);
            EXPECT_FLOAT_EQ (r, -0.5f);
        }

    // Prepared: a bad prepare in the middle leaves the engine exactly as it was.
    for (const float rate : badRates)
    {
        SCOPED_TRACE (testing::Message() << "rate " << rate);
        auto hit = std::make_unique<DualReverbEngine>();
        auto twin = std::make_unique<DualReverbEngine>();
        for (auto* d : { hit.get(), twin.get() })
        {
            configure (*d, 0);
            d->prepare (44100.0f);
            configure (*d, 0);
        }
        Noise noise;
        for (int i = 0; i < 20000; ++i)
        {
            if (i == 10000)
                hit->prepare (rate);
            const float x = noise.next(), y = noise.next();
            float l1, r1, l2, r2;
            hit->processSample (x, y, l1, r1);
            twin->processSample (x, y, l2, r2);
            ASSERT_EQ (l1, l2) << "sample " << i;
            ASSERT_EQ (r1, r2) << "sample " << i;
        }
    }
}
