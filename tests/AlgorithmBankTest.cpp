#include "EngineTestSupport.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <tuple>
#include <vector>
#include <utility>

using namespace enginetest;

namespace
{
struct CrossfadeCase
{
    float fadeInMs;   // "spill_fade_in": the fade-out time with spillover off
    float tailMs;     // "spill_tail_ms": the fade-in time with spillover off
    float rate;
    double samplesToSwitch;
    double samplesToFullFade;
};

// Processes silence until `done` holds; returns the number of samples run.
template <typename Condition>
long samplesUntil (ReverbEngine& engine, Condition done, long limit)
{
    float l, r;
    long n = 0;
    while (! done() && n < limit)
    {
        engine.processSample (0.0f, 0.0f, l, r);
        ++n;
    }
    return n;
}
} // namespace

TEST (AlgorithmBank, CrossfadeSwitchFadesOutOverFadeInTimeAndInOverTailTime)
{
    juce::ScopedNoDenormals noDenormals;

    // Times are clamped: fade-out to 5..1000 ms, fade-in to 5..10000 ms.
    const CrossfadeCase cases[] = {
        { 80.0f, 800.0f, 48000.0f, 3840.0, 38400.0 },
        { 5.0f, 5.0f, 44100.0f, 220.5, 220.5 },
        { 1.0f, 20000.0f, 96000.0f, 480.0, 960000.0 },
        { 3000.0f, 100.0f, 192000.0f, 192000.0, 19200.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.fadeInMs << " ms / " << c.tailMs << " ms at " << c.rate);
        auto engine = makeSettledEngine (c.rate, parametersFor (springSlot), false, c.fadeInMs, c.tailMs);
        ASSERT_EQ (engine->bank.currentSlot, springSlot);

        engine->setParameters (parametersFor (plateSlot));
        const long toSwitch = samplesUntil (*engine, [&] { return engine->bank.currentSlot == plateSlot; }, 4'000'000);
        // Float accumulation of a tiny step drifts a little over long fades.
        EXPECT_NEAR ((double) toSwitch, c.samplesToSwitch, 2.0 + c.samplesToSwitch * 0.02);
        EXPECT_EQ (engine->bank.fade, 0.0f);

        const long toFull = samplesUntil (*engine, [&] { return engine->bank.fade >= 1.0f; }, 4'000'000);
        EXPECT_NEAR ((double) toFull, c.samplesToFullFade, 2.0 + c.samplesToFullFade * 0.02);
    }
}

TEST (AlgorithmBank, CrossfadeTurnedBackBeforeTheSwitchRisesWithoutSwitching)
{
    juce::ScopedNoDenormals noDenormals;
    auto engine = makeSettledEngine (48000.0f, parametersFor (springSlot), false, 80.0f, 800.0f);

    engine->setParameters (parametersFor (plateSlot));
    samplesUntil (*engine, [] { return false; }, 1920);  // half the fade-out
    EXPECT_NEAR (engine->bank.fade, 0.5f, 0.01f);

    engine->setParameters (parametersFor (springSlot));
    const long toFull = samplesUntil (*engine, [&] { return engine->bank.fade >= 1.0f; }, 1'000'000);
    EXPECT_EQ (engine->bank.currentSlot, springSlot);
    EXPECT_NEAR ((double) toFull, 19200.0, 200.0);  // half of the 800 ms fade-in
}

TEST (AlgorithmBank, WetFollowsFadeSquaredDuringACrossfade)
{
    juce::ScopedNoDenormals noDenormals;
    // Two identical engines; one fades out. The old algorithm runs unchanged
    // during the fade-out, so the ratio of the two wet signals is the fade law.
    auto p = parametersFor (springSlot);
    p.dry = 0.0f;
    p.wet = 1.0f;
    p.decay = 0.9f;
    auto fading = makeSettledEngine (48000.0f, p, false, 1000.0f, 1000.0f);
    auto steady = makeSettledEngine (48000.0f, p, false, 1000.0f, 1000.0f);

    Noise noise;
    std::vector<float> a, b;
    auto run = [&] (int samples)
    {
        for (int i = 0; i < samples; ++i)
        {
            const float x = noise.next();
            float l, r, l2, r2;
            fading->processSample (x, x, l, r);
            steady->processSample (x, x, l2, r2);
            a.push_back (l);
            b.push_back (l2);
        }
    };
    run (48000);
    auto other = p;
    other.algo = choiceForSlot (plateSlot);
    fading->setParameters (other);
    a.clear();
    b.clear();
    run (48000);

    // Around the middle of the 1 s fade-out the fade is 0.5: the wet is at a quarter.
    const double ratio = rms (a, 23000, 25000) / rms (b, 23000, 25000);
    EXPECT_NEAR (ratio, 0.25, 0.02);
    // At three quarters of the way the fade is 0.25: a sixteenth.
    EXPECT_NEAR (rms (a, 35500, 36500) / rms (b, 35500, 36500), 0.0625, 0.01);
}

namespace
{
// Spill switch from a ringing Spring to Plate on silence: Plate starts from
// its silent image and is fed nothing, so what comes out is the ghost alone.
std::vector<float> ghostAfterSpillSwitch (float tailMs, int samplesAfter, std::unique_ptr<ReverbEngine>& engine)
{
    auto p = parametersFor (springSlot, tailMs * 0.001f);
    p.decay = 1.0f;
    p.wet = 1.0f;
    engine = makeSettledEngine (48000.0f, p, true, 80.0f, tailMs);

    Noise noise;
    float l, r;
    for (int i = 0; i < 96000; ++i)
    {
        const float x = noise.next();
        engine->processSample (x, -x, l, r);
    }
    p.algo = choiceForSlot (plateSlot);
    engine->setParameters (p);

    std::vector<float> out;
    for (int i = 0; i < samplesAfter; ++i)
    {
        engine->processSample (0.0f, 0.0f, l, r);
        out.push_back (l);
    }
    return out;
}

double correlationAtLag (const std::vector<float>& x, std::size_t begin, std::size_t length, std::size_t lag)
{
    double xy = 0.0, xx = 0.0, yy = 0.0;
    for (auto i = begin; i < begin + length; ++i)
    {
        xy += (double) x[i] * x[i + lag];
        xx += (double) x[i] * x[i];
        yy += (double) x[i + lag] * x[i + lag];
    }
    return xy / std::sqrt (xx * yy);
}
} // namespace

TEST (AlgorithmBank, SpillSwitchReplaysTheLastSecondAsALoop)
{
    juce::ScopedNoDenormals noDenormals;
    std::unique_ptr<ReverbEngine> engine;
    const auto ghost = ghostAfterSpillSwitch (6000.0f, 4 * 48000, engine);

    EXPECT_EQ (engine->bank.currentSlot, plateSlot);
    ASSERT_GT (rms (ghost, 48000, 96000), 1e-3);

    // The loop is one second long: strong correlation at that lag, little at others.
    EXPECT_GT (correlationAtLag (ghost, 1000, 48000, 48000), 0.95);
    EXPECT_LT (std::abs (correlationAtLag (ghost, 1000, 48000, 16000)), 0.5);
}

TEST (AlgorithmBank, GhostFallsSixtyDecibelsOverTheTailTime)
{
    juce::ScopedNoDenormals noDenormals;
    const float tailMs = 4000.0f;
    std::unique_ptr<ReverbEngine> engine;
    const auto ghost = ghostAfterSpillSwitch (tailMs, 5 * 48000, engine);

    // One loop period later the same material is 60 dB x (1 s / 4 s) lower.
    const double perLoop = decibels (rms (ghost, 96000, 144000) / rms (ghost, 48000, 96000));
    EXPECT_NEAR (perLoop, -15.0, 1.0);

    // The ghost stops once its gain is below -60 dB, just before the tail time.
    const auto lastSound = std::find_if (ghost.rbegin(), ghost.rend(), [] (float x) { return x != 0.0f; });
    const auto end = (double) (ghost.rend() - lastSound);
    EXPECT_NEAR (end, tailMs * 48.0, 0.01 * tailMs * 48.0);
    EXPECT_EQ (engine->bank.ghostGain, 0.0f);
}

TEST (AlgorithmBank, SpillSwitchWithoutValidHistoryPlaysNoGhost)
{
    juce::ScopedNoDenormals noDenormals;

    struct Case
    {
        const char* name;
        void (*setUp) (ReverbEngine&);  // leaves the engine on, switching to Plate
    };

    const Case cases[] = {
        { "first sample after prepare", [] (ReverbEngine& e)
          {
              e.setSpillTiming (true, 80.0f, 2000.0f);
              e.setParameters (parametersFor (plateSlot, 2.0f));
              e.prepare (48000.0f);
          } },
        { "switched on again after a switch-off without spillover", [] (ReverbEngine& e)
          {
              auto p = parametersFor (springSlot);
              e.prepare (48000.0f);
              e.setSpillTiming (true, 80.0f, 2000.0f);
              e.setParameters (p);
              Noise noise;
              float l, r;
              for (int i = 0; i < 48000; ++i)
                  e.processSample (noise.next(), noise.next(), l, r);
              p.enabled = false;
              e.setParameters (p);
              e.processSample (0.0f, 0.0f, l, r);
              p.enabled = true;
              p.algo = choiceForSlot (plateSlot);
              e.setParameters (p);
          } },
        { "switched on again after a drain ended", [] (ReverbEngine& e)
          {
              auto p = parametersFor (springSlot, 0.6f);
              e.prepare (48000.0f);
              e.setSpillTiming (true, 80.0f, 2000.0f);
              e.setParameters (p);
              Noise noise;
              float l, r;
              for (int i = 0; i < 48000; ++i)
                  e.processSample (noise.next(), noise.next(), l, r);
              p.enabled = false;
              e.setParameters (p);
              for (int i = 0; i < 10 * 48000 && e.bank.tailGain > 0.0f; ++i)
                  e.processSample (0.0f, 0.0f, l, r);
              ASSERT_EQ (e.bank.tailGain, 0.0f);
              p.enabled = true;
              p.algo = choiceForSlot (plateSlot);
              e.setParameters (p);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto engine = std::make_unique<ReverbEngine>();
        c.setUp (*engine);

        float l, r, loudestGhost = 0.0f;
        double lateEnergy = 0.0;
        for (int i = 0; i < 48000; ++i)
        {
            engine->processSample (0.0f, 0.0f, l, r);
            loudestGhost = std::max (loudestGhost, engine->bank.ghostGain);
            if (i >= 5000)  // past the cut filters' own decay
                lateEnergy += (double) l * l + (double) r * r;
        }
        EXPECT_EQ (engine->bank.currentSlot, plateSlot);
        EXPECT_EQ (loudestGhost, 0.0f);
        EXPECT_LT (lateEnergy, 1e-8);
    }
}

TEST (AlgorithmBank, SpillSwitchDuringAFadeInStartsTheGhostAtFadeSquared)
{
    juce::ScopedNoDenormals noDenormals;
    auto p = parametersFor (springSlot, 2.0f);
    auto engine = makeSettledEngine (48000.0f, p, true, 100.0f, 2000.0f);
    Noise noise;
    float l, r;
    for (int i = 0; i < 48000; ++i)
        engine->processSample (noise.next(), noise.next(), l, r);

    p.algo = choiceForSlot (plateSlot);
    engine->setParameters (p);
    for (int i = 0; i < 2400; ++i)  // half of the 100 ms fade-in
        engine->processSample (noise.next(), noise.next(), l, r);
    const float fadeThen = engine->bank.fade;
    ASSERT_NEAR (fadeThen, 0.5f, 0.01f);

    p.algo = choiceForSlot (springSlot);
    engine->setParameters (p);
    engine->processSample (0.0f, 0.0f, l, r);
    EXPECT_NEAR (engine->bank.ghostGain, fadeThen * fadeThen * engine->bank.ghostDecay, 1e-4f);
}

TEST (AlgorithmBank, WithWetZeroTheOutputSettlesToDryTimesInputWhateverTheGate)
{
    juce::ScopedNoDenormals noDenormals;

    struct Case { float dry; float level; };  // levels from gate closed to fully open
    const Case cases[] = { { 1.0f, 0.5f }, { 0.3f, 0.5f }, { 0.0f, 0.5f }, { 0.7f, 0.00004f }, { 1.0f, 0.00001f } };

    for (const auto slot : { springSlot, cathedralSlot })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << "slot " << slot << " dry " << c.dry << " level " << c.level);
            auto p = parametersFor (slot);
            p.wet = 0.0f;
            p.dry = c.dry;
            auto engine = makeSettledEngine (48000.0f, p, false, 80.0f, 800.0f);

            Noise noise;
            noise.amplitude = c.level;
            float l, r, worst = 0.0f;
            for (int i = 0; i < 96000; ++i)
            {
                const float x = noise.next(), y = noise.next();
                engine->processSample (x, y, l, r);
                if (i >= 48000)
                    worst = std::max ({ worst, std::abs (l - c.dry * x), std::abs (r - c.dry * y) });
            }
            EXPECT_LT (worst, 1e-5f * std::max (c.level, 0.01f));
        }
}

TEST (AlgorithmBank, GateOpensOnAPeakAndClosesSlowlyOnSilence)
{
    juce::ScopedNoDenormals noDenormals;
    auto engine = makeSettledEngine (48000.0f, parametersFor (plateSlot), false, 80.0f, 800.0f);
    float l, r;
    EXPECT_EQ (engine->bank.gateGain, 0.0f);

    for (int i = 0; i < 2000; ++i)
        engine->processSample (0.5f, 0.5f, l, r);
    EXPECT_GT (engine->bank.gateGain, 0.999f);

    // Silence: the envelope releases over tens of thousands of samples and the
    // gate then closes at 0.00008 per sample, so the reverb rings on meanwhile.
    for (int i = 0; i < 30000; ++i)
        engine->processSample (0.0f, 0.0f, l, r);
    EXPECT_GT (engine->bank.gateGain, 0.999f);
    for (int i = 0; i < 20 * 48000; ++i)
        engine->processSample (0.0f, 0.0f, l, r);
    EXPECT_LT (engine->bank.gateGain, 0.01f);
}

namespace
{
// A restored object is its post-prepare image given the engine's current record.
template <std::size_t Slot>
bool equalsFreshlyPrepared (const ReverbEngine& engine, float rate)
{
    using Type = AlgorithmAt<Slot>;
    auto fresh = std::make_unique<Type>();
    fresh->prepare (rate);
    applyEngineParameters (*fresh, engine.parameters);
    return std::memcmp (std::get<Slot> (engine.algorithms).get(), fresh.get(), sizeof (Type)) == 0;
}

template <std::size_t... Slots>
void expectEveryRestoredSlotEqualsFreshObject (ReverbEngine& engine, float rate, std::index_sequence<Slots...>)
{
    Noise noise;
    (([&]
    {
        SCOPED_TRACE (testing::Message() << "slot " << Slots);
        visitAlgorithm (engine.bank.algorithms, (int) Slots, [&] (auto& a)
        {
            float l, r;
            for (int i = 0; i < 20000; ++i)
                a.process (noise.next(), noise.next(), l, r);
        });
        engine.bank.restoreAlgorithm ((int) Slots);
        while (engine.bank.isRestoring ((int) Slots))
            engine.bank.continueRestores();
        EXPECT_TRUE (equalsFreshlyPrepared<Slots> (engine, rate));
    }()), ...);
}
} // namespace

TEST (AlgorithmBank, RestoredAlgorithmEqualsItsPostPrepareImageByteForByte)
{
    juce::ScopedNoDenormals noDenormals;
    for (const float rate : { 44100.0f, 96000.0f })
    {
        SCOPED_TRACE (rate);
        ReverbEngine engine;
        engine.prepare (rate);
        // The replayed record set other targets after the image was taken.
        engine.setParameters (parametersFor (springSlot));
        expectEveryRestoredSlotEqualsFreshObject (engine, rate, std::make_index_sequence<algorithmSlotCount>());
    }
}

TEST (AlgorithmBank, SwitchedAwayAlgorithmStartsFromSilenceWhenChosenAgain)
{
    juce::ScopedNoDenormals noDenormals;
    auto engine = makeSettledEngine (48000.0f, parametersFor (springSlot), false, 20.0f, 20.0f);
    Noise noise;
    float l, r;
    for (int i = 0; i < 48000; ++i)
        engine->processSample (noise.next(), noise.next(), l, r);

    for (const int slot : { (int) plateSlot, (int) springSlot })
    {
        engine->setParameters (parametersFor (slot));
        samplesUntil (*engine, [&] { return engine->bank.currentSlot == slot; }, 100000);
    }

    // Spring was ringing when it was left; back again, it has nothing to ring
    // with (after the cut filters' own few milliseconds).
    double energy = 0.0;
    for (int i = 0; i < 48000; ++i)
    {
        engine->processSample (0.0f, 0.0f, l, r);
        if (i >= 5000)
            energy += (double) l * l + (double) r * r;
    }
    EXPECT_LT (energy, 1e-8);
}

// A switched-away algorithm is copied back from its image over many samples
// instead of inside one. Each row is a switch sequence run twice, once with
// the copy spread and once with it done whole at the next sample: the outputs
// and, once every copy is done, all 13 objects must be the same to the bit.
TEST (AlgorithmBank, SpreadRestoreEqualsAWholeRestoreFollowedByTheSameSetters)
{
    juce::ScopedNoDenormals noDenormals;
    struct Step
    {
        int slot;
        bool enabled;
        int samples;  // run this long after giving the record
    };
    struct Case
    {
        const char* name;
        bool spill;
        float tailSeconds;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        { "spill switch", true, 0.0f, { { cathedralSlot, true, 9000 }, { plateSlot, true, 20000 } } },
        { "crossfade end", false, 0.0f, { { cathedralSlot, true, 9000 }, { springSlot, true, 20000 } } },
        { "switch-off without spillover", false, 0.0f,
          { { cathedralSlot, true, 9000 }, { cathedralSlot, false, 3000 }, { cathedralSlot, true, 20000 } } },
        { "drain end", true, 0.6f,
          { { cathedralSlot, true, 9000 }, { cathedralSlot, false, 80000 }, { cathedralSlot, true, 20000 } } },
        { "selected again while being restored", true, 0.0f,
          { { cathedralSlot, true, 9000 }, { springSlot, true, 64 }, { cathedralSlot, true, 20000 } } },
        { "two restores under way at once", true, 0.0f,
          { { cathedralSlot, true, 9000 }, { hallSlot, true, 64 }, { plateSlot, true, 64 }, { springSlot, true, 20000 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto start = parametersFor (cathedralSlot, c.tailSeconds);
        auto spread = makeSettledEngine (48000.0f, start, c.spill, 20.0f, 20.0f);
        auto whole = makeSettledEngine (48000.0f, start, c.spill, 20.0f, 20.0f);
        whole->bank.restoreBytesPerSample = std::numeric_limits<std::size_t>::max();

        Noise noise;
        bool sawSpreadCopy = false;
        for (const auto& step : c.steps)
        {
            auto p = parametersFor (step.slot, c.tailSeconds);
            p.enabled = step.enabled;
            p.decay = 0.8f;  // a record other than the image's own targets
            p.damping = 0.3f;
            for (int i = 0; i < step.samples; ++i)
            {
                if (i % 64 == 0)  // one record per 64-sample block
                {
                    spread->setParameters (p);
                    whole->setParameters (p);
                }
                const float x = noise.next(), y = noise.next();
                float l1, r1, l2, r2;
                spread->processSample (x, y, l1, r1);
                whole->processSample (x, y, l2, r2);
                sawSpreadCopy = sawSpreadCopy || spread->bank.pendingRestores != 0;
                ASSERT_EQ (l1, l2) << "sample " << i;
                ASSERT_EQ (r1, r2) << "sample " << i;
            }
        }
        EXPECT_TRUE (sawSpreadCopy);
        EXPECT_EQ (spread->bank.pendingRestores, 0u);
        std::vector<int> comparisons;
        std::apply ([&] (const auto&... a)
        {
            std::apply ([&] (const auto&... b)
            {
                (comparisons.push_back (std::memcmp (a.get(), b.get(), sizeof (*a))), ...);
            }, whole->algorithms);
        }, spread->algorithms);
        for (std::size_t slot = 0; slot < comparisons.size(); ++slot)
            EXPECT_EQ (comparisons[slot], 0) << "slot " << slot;
    }
}

// No block copies more than its share: the largest object takes many samples.
TEST (AlgorithmBank, RestoreCopiesABoundedNumberOfBytesPerSample)
{
    juce::ScopedNoDenormals noDenormals;
    auto engine = makeSettledEngine (48000.0f, parametersFor (cathedralSlot), true, 20.0f, 20.0f);
    engine->setParameters (parametersFor (springSlot));
    float l, r;
    engine->processSample (0.0f, 0.0f, l, r);  // the spill switch starts Cathedral's restore
    ASSERT_TRUE (engine->bank.isRestoring (cathedralSlot));

    const auto size = algorithmObjectSizes[cathedralSlot];
    const auto perSample = engine->bank.restoreBytesPerSample;
    int samples = 0;
    while (engine->bank.isRestoring (cathedralSlot) && samples < 100000)
    {
        const auto before = engine->bank.restoredBytes[cathedralSlot];
        engine->processSample (0.0f, 0.0f, l, r);
        ++samples;
        if (engine->bank.isRestoring (cathedralSlot))
            EXPECT_EQ (engine->bank.restoredBytes[cathedralSlot] - before, perSample);
    }
    EXPECT_EQ (samples, (int) ((size + perSample - 1) / perSample));
}
