/*
 * Tests OctaveGenerator sample by sample: prepare it at a rate, set the public fields enabled,
 * mode, level, dry and feedback, then call process with left, right and a feedback sample and read
 * both outputs back. preparedGenerator sets those fields in one place, and noise gives seeded
 * inputs. toneResponse and amplitudeAt measure how much of one frequency a mode puts out. The
 * tests cover bypass, the five-sample dry delay, silence, octave shifting in three modes, clamping
 * and clearing feedback, allocation after construction, and a bit-exact closed-loop reference.
 */
#include "engine/dsp/OctaveGenerator.h"

#include "AllocationCounter.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace
{
// The sample rates that every per-rate test runs at.
constexpr float rates[] = { 44100.0f, 48000.0f, 96000.0f };
constexpr double twoPi = 6.283185307179586;

// The centre of band 40 of the resonator bank, in Hz.
const double bandCentre40 = std::pow (2.0, 0.027 * 40) * 480.0 - 420.0;

// Returns a generator prepared for rate and switched on. Level 0 with dry 1 leaves only the
// delayed input, and level 1 with dry 0 only the octave signal, as the tests below show.
std::unique_ptr<OctaveGenerator> preparedGenerator (float rate, int mode, float level, float dry)
{
    auto gen = std::make_unique<OctaveGenerator>();
    gen->prepare (rate);
    gen->enabled = true;
    gen->mode = mode;
    gen->level = level;
    gen->dry = dry;
    return gen;
}

// Uniform noise in [-1, 1) from a fixed seed, so every run, and every generator fed the same seed,
// sees the same samples.
std::vector<float> noise (int length, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> v ((size_t) length);
    for (auto& x : v)
        x = dist (rng);
    return v;
}

// Left output of the generator for a sine of the given frequency on both inputs.
std::vector<float> toneResponse (float rate, int mode, double hz, int length)
{
    // Level 1 and dry 0 leave only the octave signal, and a feedback sample of 0 keeps the reverb
    // path out.
    auto gen = preparedGenerator (rate, mode, 1.0f, 0.0f);
    std::vector<float> out ((size_t) length);
    for (int n = 0; n < length; ++n)
    {
        // A sine of amplitude 0.5; n / rate turns the sample index into seconds.
        const auto x = float (0.5 * std::sin (twoPi * hz * n / rate));
        float r = 0.0f;
        gen->process (x, x, 0.0f, out[(size_t) n], r);
        EXPECT_EQ (out[(size_t) n], r);  // the octave signal is mono
    }
    return out;
}

// Amplitude of one frequency in the second half of a signal (Hann-windowed DFT bin).
double amplitudeAt (const std::vector<float>& signal, double hz, float rate)
{
    // Only the second half is measured, so the resonators' settling in the first half does not
    // count.
    const size_t start = signal.size() / 2;
    const size_t length = signal.size() - start;
    double re = 0.0, im = 0.0, windowSum = 0.0;
    for (size_t i = 0; i < length; ++i)
    {
        // A Hann window keeps leakage from strong nearby components out of the measured bin.
        const double w = 0.5 - 0.5 * std::cos (twoPi * double (i) / double (length));
        const double phase = twoPi * hz * double (start + i) / rate;
        re += w * signal[start + i] * std::cos (phase);
        im += w * signal[start + i] * std::sin (phase);
        windowSum += w;
    }
    // Dividing by the window sum and doubling turns the correlation into the sine's peak
    // amplitude: a sine of amplitude 0.5 exactly at hz gives about 0.5.
    return 2.0 * std::sqrt (re * re + im * im) / windowSum;
}

struct ModeRate
{
    int mode;
    float rate;
};

// Three modes times three rates gives nine cases. Modes 0, 1 and 2 are down, up and dual, as the
// tone test uses them.
std::vector<ModeRate> allModesAndRates()
{
    std::vector<ModeRate> cases;
    for (int mode = 0; mode < 3; ++mode)
        for (float rate : rates)
            cases.push_back ({ mode, rate });
    return cases;
}
} // namespace

TEST (OctaveGenerator, OffPassesInputThroughUnchangedWithoutStateChange)
{
    juce::ScopedNoDenormals noDenormals;
    for (const auto& c : allModesAndRates())
    {
        SCOPED_TRACE ("mode " + std::to_string (c.mode) + " at " + std::to_string (c.rate));
        auto gen = preparedGenerator (c.rate, c.mode, 1.0f, 0.5f);
        const auto in = noise (600, 1);
        // The negated input on the right makes any swap or mixing of the channels visible.
        for (int n = 0; n < 300; ++n)  // leave some state behind first
        {
            float l, r;
            gen->process (in[(size_t) n], -in[(size_t) n], 0.3f, l, r);
        }

        // The copy is taken after enabled is cleared, so the byte comparison below checks that a
        // bypassed process writes nothing into the generator.
        gen->enabled = false;
        auto before = std::make_unique<OctaveGenerator> (*gen);
        for (int n = 300; n < 600; ++n)
        {
            float l = 0.0f, r = 0.0f;
            gen->process (in[(size_t) n], -in[(size_t) n], 0.3f, l, r);
            // Bypass must hand each input back bit for bit, without the five-sample delay.
            ASSERT_EQ (l, in[(size_t) n]);
            ASSERT_EQ (r, -in[(size_t) n]);
        }
        EXPECT_EQ (0, std::memcmp (before.get(), gen.get(), sizeof (OctaveGenerator)));
    }
}

TEST (OctaveGenerator, LevelZeroDryOneDelaysInputByExactlyFiveSamples)
{
    juce::ScopedNoDenormals noDenormals;
    for (const auto& c : allModesAndRates())
    {
        SCOPED_TRACE ("mode " + std::to_string (c.mode) + " at " + std::to_string (c.rate));
        auto gen = preparedGenerator (c.rate, c.mode, 0.0f, 1.0f);
        const auto left = noise (1000, 2);
        const auto right = noise (1000, 3);
        for (size_t n = 0; n < left.size(); ++n)
        {
            float l, r;
            gen->process (left[n], right[n], 0.0f, l, r);
            // The first five outputs are zero while the delay fills; from then on output n is
            // input n - 5, e.g. output 5 is input 0.
            ASSERT_EQ (l, n < 5 ? 0.0f : left[n - 5]) << "sample " << n;
            ASSERT_EQ (r, n < 5 ? 0.0f : right[n - 5]) << "sample " << n;
        }
    }
}

TEST (OctaveGenerator, SilenceGivesExactSilenceInEveryMode)
{
    juce::ScopedNoDenormals noDenormals;
    for (const auto& c : allModesAndRates())
    {
        SCOPED_TRACE ("mode " + std::to_string (c.mode) + " at " + std::to_string (c.rate));
        auto gen = preparedGenerator (c.rate, c.mode, 1.0f, 0.5f);
        for (int n = 0; n < 600; ++n)
        {
            // Outputs start at 1, so a process call that left them unwritten would fail.
            float l = 1.0f, r = 1.0f;
            gen->process (0.0f, 0.0f, 0.0f, l, r);
            ASSERT_EQ (l, 0.0f);
            ASSERT_EQ (r, 0.0f);
        }
    }
}

// A tone at a band centre comes out an octave down, an octave up, or both at
// half the gain of each single mode.
TEST (OctaveGenerator, ToneAtBandCentreMovesByAnOctave)
{
    juce::ScopedNoDenormals noDenormals;
    // bandCentre40 works out to about 595 Hz: 2 to the 1.08 is about 2.114, times 480 gives about
    // 1014.8, minus 420.
    const double f = bandCentre40;

    for (float rate : rates)
    {
        SCOPED_TRACE ("rate " + std::to_string (rate));
        const int length = int (rate);  // one second: half to settle, half to measure

        const auto down = toneResponse (rate, 0, f, length);
        const auto up = toneResponse (rate, 1, f, length);
        const auto dual = toneResponse (rate, 2, f, length);

        const double downHalf = amplitudeAt (down, f / 2, rate);
        const double downFundamental = amplitudeAt (down, f, rate);
        const double downDouble = amplitudeAt (down, 2 * f, rate);
        const double upHalf = amplitudeAt (up, f / 2, rate);
        const double upFundamental = amplitudeAt (up, f, rate);
        const double upDouble = amplitudeAt (up, 2 * f, rate);

        // The input amplitude is 0.5, so the shifted tone must keep at least half of it. It must
        // also stand 60 dB above both the unshifted tone and the other octave.
        EXPECT_GT (downHalf, 0.25);
        EXPECT_GT (downHalf, 1000.0 * downFundamental);
        EXPECT_GT (downHalf, 1000.0 * downDouble);

        EXPECT_GT (upDouble, 0.25);
        EXPECT_GT (upDouble, 1000.0 * upFundamental);
        EXPECT_GT (upDouble, 1000.0 * upHalf);

        // Dual carries each octave at half its single-mode amplitude, within 1 percent.
        EXPECT_NEAR (amplitudeAt (dual, f / 2, rate), 0.5 * downHalf, 0.01 * downHalf);
        EXPECT_NEAR (amplitudeAt (dual, 2 * f, rate), 0.5 * upDouble, 0.01 * upDouble);
    }
}

TEST (OctaveGenerator, ModeOutsideDownAndUpBehavesAsDual)
{
    juce::ScopedNoDenormals noDenormals;
    auto dual = preparedGenerator (48000.0f, 2, 1.0f, 0.5f);
    // Modes 7 and -1 must match mode 2 bit for bit on both outputs, fed with noise and a nonzero
    // feedback sample.
    auto other = preparedGenerator (48000.0f, 7, 1.0f, 0.5f);
    auto negative = preparedGenerator (48000.0f, -1, 1.0f, 0.5f);
    const auto in = noise (3000, 4);
    for (float x : in)
    {
        float l1, r1, l2, r2, l3, r3;
        dual->process (x, 0.5f * x, 0.1f, l1, r1);
        other->process (x, 0.5f * x, 0.1f, l2, r2);
        negative->process (x, 0.5f * x, 0.1f, l3, r3);
        ASSERT_EQ (l1, l2);
        ASSERT_EQ (r1, r2);
        ASSERT_EQ (l1, l3);
        ASSERT_EQ (r1, r3);
    }
}

// However loud the reverb's feedback is, what enters the resonators is held to
// [-1, 1], so the output stays within what a full-scale input can give.
TEST (OctaveGenerator, FeedbackIsClampedBeforeTheResonators)
{
    juce::ScopedNoDenormals noDenormals;
    auto gen = preparedGenerator (48000.0f, 2, 1.0f, 0.0f);
    // Silent inputs leave feedback as the only source. With its samples scaled to about 1e6 at
    // gain 1.5, a peak under 20 shows the clamp, and a peak above 0 shows feedback still gets
    // through.
    gen->feedback = 1.5f;
    const auto fb = noise (48000, 5);
    float peak = 0.0f;
    for (float x : fb)
    {
        float l, r;
        gen->process (0.0f, 0.0f, 1.0e6f * x, l, r);
        peak = std::max (peak, std::abs (l));
    }
    EXPECT_GT (peak, 0.0f);
    EXPECT_LT (peak, 20.0f);
}

// Turning the stage off forgets the feedback it has collected: after
// resetFeedback a generator behaves exactly like one that never had feedback.
TEST (OctaveGenerator, ResetFeedbackForgetsCollectedFeedback)
{
    juce::ScopedNoDenormals noDenormals;
    for (bool reset : { true, false })
    {
        SCOPED_TRACE (reset ? "with reset" : "without reset");
        auto withFeedback = preparedGenerator (48000.0f, 1, 1.0f, 0.5f);
        auto without = preparedGenerator (48000.0f, 1, 1.0f, 0.5f);
        const auto in = noise (1200, 6);
        const auto fb = noise (1200, 7);
        float l1, r1, l2, r2;
        for (size_t n = 0; n < 600; ++n)  // feedback collected, but its gain is still 0
        {
            withFeedback->process (in[n], in[n], fb[n], l1, r1);
            without->process (in[n], in[n], 0.0f, l2, r2);
        }

        // Only the reset run may match: without the reset, the feedback collected above is heard
        // once the gain rises.
        if (reset)
            withFeedback->resetFeedback();
        // Both get the same gain after the warm-up, so from here on the only difference is what
        // each one has collected.
        withFeedback->feedback = without->feedback = 1.5f;

        bool identical = true;
        for (size_t n = 600; n < in.size(); ++n)
        {
            withFeedback->process (in[n], in[n], 0.0f, l1, r1);
            without->process (in[n], in[n], 0.0f, l2, r2);
            identical = identical && l1 == l2 && r1 == r2;
        }
        EXPECT_EQ (identical, reset);
    }
}

TEST (OctaveGenerator, AllocatesNothingAfterConstruction)
{
    juce::ScopedNoDenormals noDenormals;
    auto gen = std::make_unique<OctaveGenerator>();
    const auto in = noise (600, 8);
    // Counting starts before prepare, so prepare at the highest rate must not allocate either.
    ScopedAllocationCount allocations;
    gen->prepare (96000.0f);
    gen->enabled = true;
    gen->mode = 2;
    gen->feedback = 1.0f;
    float l, r, feedback = 0.0f;
    for (float x : in)
    {
        gen->process (x, x, feedback, l, r);
        // The left output goes back in as feedback, so the feedback path runs on a live signal.
        feedback = l;
    }
    gen->resetFeedback();
    EXPECT_EQ (allocations.count(), 0u);
}

// The resonator bank's arithmetic is laid out for vector units; the result
// must stay bit-identical to the plain per-band loop it replaced. Three seconds
// of closed-loop feedback (the output fed back at full feedback) in each mode
// are hashed, and a few samples are compared by value, against the values the
// per-band loop gave.
TEST (OctaveGenerator, ClosedLoopOutputMatchesThePerBandLoopBitForBit)
{
    juce::ScopedNoDenormals noDenormals;
    struct Case
    {
        int mode;
        std::uint64_t hash;
        float at1000, at30000, at100000;
    };
    const Case cases[] = {
        { 0, 0xa7cc69e0d135ffd6ull, -0.119876236f, 2.12673185e-05f, 8.37857351e-06f },
        { 1, 0xc3f8d2badc521568ull, -0.120439582f, -0.0189850796f, -2.56844097e-27f },
        { 2, 0xdacfaa95a9889438ull, -0.123464622f, -0.456060976f, 0.0474391766f },
    };
    constexpr float rate = 48000.0f;
    // Half a second of noise, 24000 samples at 48 kHz. The rest of the three seconds (144000
    // samples) is silence, so sample 100000 lies in the decaying tail.
    const auto input = noise ((int) rate / 2, 11);
    for (const auto& c : cases)
    {
        auto gen = preparedGenerator (rate, c.mode, 1.0f, 0.5f);
        gen->feedback = 1.5f;
        std::uint64_t hash = 1469598103934665603ull;  // FNV-1a over the output's bits
        const auto mix = [&hash] (float v)
        {
            std::uint32_t bits;
            std::memcpy (&bits, &v, sizeof bits);
            for (int b = 0; b < 4; ++b)
            {
                // Bytes go in lowest first, so the hash depends on that order as well as on the
                // bits.
                hash ^= (bits >> (8 * b)) & 0xffu;
                hash *= 1099511628211ull;
            }
        };
        float l = 0.0f, r = 0.0f;
        std::vector<float> left;
        for (int n = 0; n < 3 * (int) rate; ++n)
        {
            const float x = n < (int) input.size() ? 0.3f * input[(size_t) n] : 0.0f;
            // The third argument reads l before process writes the new left output into it, so the
            // feedback is the previous left sample.
            gen->process (x, -x, l, l, r);
            mix (l);
            mix (r);
            left.push_back (l);
        }
        // The hash covers both channels of every sample; the three stored values help locate where
        // a mismatch starts.
        EXPECT_EQ (hash, c.hash) << "mode " << c.mode;
        EXPECT_EQ (left[1000], c.at1000);
        EXPECT_EQ (left[30000], c.at30000);
        EXPECT_EQ (left[100000], c.at100000);
    }
}
