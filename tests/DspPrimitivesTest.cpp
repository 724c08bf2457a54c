/*
 * Checks the delay, allpass, LFO, smoothing, rate-scaling and parameter-map primitives through one
 * table of named measurements. Helpers in the anonymous namespace build a primitive, drive it with
 * a ramp, impulse or step, and return a single number. Each PrimitiveCase pairs a name with a
 * function producing that number, the expected value and a tolerance. The one test runs every case
 * under a trace carrying its name. Every helper builds its own objects, so the cases share no
 * state and their order does not matter.
 */
#include "engine/dsp/Allpass.h"
#include "engine/dsp/AllpassSeries.h"
#include "engine/dsp/DelayLine.h"
#include "engine/dsp/OnePole.h"
#include "engine/dsp/Lfo.h"
#include "engine/dsp/OnePole.h"
#include "engine/dsp/ParameterMaps.h"
#include "engine/dsp/QuadratureSines.h"
#include "engine/dsp/RateScaling.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace
{
// A 16-slot ring holding 1, 2, ..., count (count the newest); with more writes
// than slots the ring has wrapped and the oldest values are gone.
DelayLine<16> rampRing (int count)
{
    // A 16-slot ring, so rampRing (20) keeps only 5 to 20: offset 1 reads the newest, 20, and
    // offset 0 reads the oldest, 5.
    DelayLine<16> ring;
    // Writing the counting numbers makes each offset readable as a value: offset k holds count - k
    // + 1, so offset 14 after 20 writes reads 7.
    for (int i = 1; i <= count; ++i)
        ring.write (float (i));
    return ring;
}

// N is the ring capacity; the cases show the delay held to the range 1 to N-1.
template <int N>
std::vector<float> allpassImpulseResponse (int delay, float gain, int length)
{
    Allpass<N> allpass;
    allpass.prepare (delay, gain);
    std::vector<float> out;
    // A unit impulse at sample 0 and silence after it, so index k is the output k samples later:
    // for delay 5 and gain 0.5, index 0 is -0.5 and index 5 is 0.75.
    for (int i = 0; i < length; ++i)
        out.push_back (allpass.process (i == 0 ? 1.0f : 0.0f));
    return out;
}

// Summed in double so that 200000 squared float samples add up without losing the small tail
// terms; an allpass impulse response should total 1.
double energy (const std::vector<float>& v)
{
    double sum = 0.0;
    for (auto x : v)
        sum += double (x) * double (x);
    return sum;
}

// The first index at which v is not zero, or -1.
int firstNonZero (const std::vector<float>& v)
{
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i] != 0.0f)
            return int (i);
    return -1;
}

// One tick of an LFO with amplitude 1 set to the given waveform, phase and step.
float lfoValueAt (std::uint8_t waveform, float phase, float phaseStep = 0.01f)
{
    // prepare comes first because it resets the phase (see the "prepare resets phase and
    // integrator" case); setting the fields afterwards keeps them.
    Lfo lfo;
    lfo.prepare (48000.0f);
    lfo.waveform = waveform;
    lfo.amplitude = 1.0f;
    lfo.phase = phase;
    lfo.phaseStep = phaseStep;
    // The value comes from the phase as set, before the step is added: sine at pi/2 reads 1 within
    // 1e-5, closer than sin (pi/2 + 0.01) would be.
    return lfo.tick();
}

float lfoPhaseAfterTick (std::uint8_t waveform, float phase, float phaseStep)
{
    Lfo lfo;
    lfo.prepare (48000.0f);
    lfo.waveform = waveform;
    lfo.phase = phase;
    lfo.phaseStep = phaseStep;
    lfo.tick();
    // The phase after one step; for 6.2 + 0.1 it exceeds 2 pi and wraps once, to about 0.0168.
    return lfo.phase;
}

double fastSineMaxError()
{
    double worst = 0.0;
    // 200000 float phases evenly across one cycle, each compared with the double-precision sine;
    // only the worst absolute difference is kept.
    for (int i = 0; i < 200000; ++i)
    {
        const float phase = float (i) * (6.2831853f / 200000.0f);
        worst = std::max (worst, std::abs (double (fastSine (phase)) - std::sin (double (phase))));
    }
    return worst;
}

// Value of a smoother after n steps toward 1 from 0, with time constant T at 48 kHz.
float smootherAfter (int n)
{
    OnePoleSmoother s;
    // A 0.05 s time constant at 48 kHz is 2400 samples, so after 2400 steps from 0 toward 1 the
    // value is about 1 - e^-1, near 0.632.
    s.prepare (48000.0f, 0.05f, 0.0f);
    float v = 0.0f;
    for (int i = 0; i < n; ++i)
        v = s.next (1.0f);
    return v;
}

// The middle delay exceeds its 128-slot stage and is held to 127, which chainedImpulseResponse
// uses directly so the two responses can be compared exactly.
constexpr std::int32_t seriesDelays[3] = { 5, 300, 17 };  // 300 is held to 127
constexpr float seriesGains[3] = { 0.6f, -0.5f, 0.62f };

std::vector<float> seriesImpulseResponse (int length)
{
    // The three template arguments are the ring sizes of the three stages, in order.
    AllpassSeries<64, 128, 64> series;
    series.prepare (seriesDelays, seriesGains);
    std::vector<float> out;
    for (int i = 0; i < length; ++i)
        out.push_back (series.process (i == 0 ? 1.0f : 0.0f));
    return out;
}

// The same three allpasses, one after another.
std::vector<float> chainedImpulseResponse (int length)
{
    Allpass<64> a;
    Allpass<128> b;
    Allpass<64> c;
    a.prepare (5, 0.6f);
    // 127 matches the held value of the series' second stage; with 300 here the exact comparison
    // would fail.
    b.prepare (127, -0.5f);
    c.prepare (17, 0.62f);
    std::vector<float> out;
    for (int i = 0; i < length; ++i)
        out.push_back (c.process (b.process (a.process (i == 0 ? 1.0f : 0.0f))));
    return out;
}

// Left and right values of a quadrature pair after n ticks at 1 Hz, 48 kHz.
std::pair<float, float> quadratureAfter (int n)
{
    Lfo left, right;
    // Both at 1 Hz with the right a quarter cycle ahead: before any step the left reads 0 and the
    // right 1; after 12000 ticks, a quarter of 48000, the left reaches 1.
    prepareQuadratureSines (left, right, 48000.0f, 1.0f);
    for (int i = 0; i < n; ++i)
    {
        left.tick();
        right.tick();
    }
    // These ticks return the values at tick n, since each tick yields its value before advancing.
    return { left.tick(), right.tick() };
}

// High-pass output after n samples of a constant 1, for a low-pass pole c.
float highPassOfStepAfter (int n, float c)
{
    // State 0 and pole c: one process (1) with c = 0.6 gives 0.4, that is (1 - c) times the input
    // plus c times the state.
    OnePole lowPass { 0.0f, c };
    float y = 0.0f;
    // Runs n + 1 times, so n = 0 gives the first output; the high-pass is 1 minus the low-pass, so
    // it starts at c (0.99) and after n samples is c^(n+1), which is why the n = 100 case expects
    // 0.99^101.
    for (int i = 0; i <= n; ++i)
        y = highPassByDifference (lowPass, 1.0f);
    return y;
}

// One row of the table: a label for the failure trace, the measurement, its expected value and an
// allowed difference.
struct PrimitiveCase
{
    const char* name;
    // std::function lets capture-free lambdas and the plain function fastSineMaxError sit in the
    // same table.
    std::function<double()> measure;
    // Written in double so the exact float results, such as 14400.0009765625, can be stated to the
    // last bit.
    double expected;
    // Defaults to 0, so a case without a tolerance must match exactly.
    double tolerance = 0.0;
};
} // namespace

TEST (DspPrimitives, CasesTable)
{
    // Denormals flush to zero here, so long decaying tails such as the 200000-sample allpass
    // response and the 100000-sample high-pass run at full speed.
    juce::ScopedNoDenormals noDenormals;

    const PrimitiveCase cases[] = {
        // Sample-rate scaling.
        { "toSamples32k 1445 @48k", [] { return toSamples32k (1445, 48000.0f); }, 2117 },
        { "toSamples32k 1013 @48k", [] { return toSamples32k (1013, 48000.0f); }, 1484 },
        { "toSamples32k 3999 @48k", [] { return toSamples32k (3999, 48000.0f); }, 5858 },
        { "toSamples32k 255 @48k", [] { return toSamples32k (255, 48000.0f); }, 374 },
        { "toSamples32k 1445 @44.1k", [] { return toSamples32k (1445, 44100.0f); }, 1945 },
        { "toSamples32k unchanged @32768", [] { return toSamples32k (12345, 32768.0f); }, 12345 },
        { "toSamples32k 1 unchanged @32768", [] { return toSamples32k (1, 32768.0f); }, 1 },
        { "toSamples32k 0 gives 1", [] { return toSamples32k (0, 48000.0f); }, 1 },
        { "toSamples48k 367 @48k", [] { return toSamples48k (367, 48000.0f); }, 367 },
        { "toSamples48k 367 @96k", [] { return toSamples48k (367, 96000.0f); }, 734 },
        { "toSamples48k 1777 @44.1k", [] { return toSamples48k (1777, 44100.0f); }, 1633 },
        { "toSamples48k 0 gives 1", [] { return toSamples48k (0, 96000.0f); }, 1 },
        { "rateScaledPole unchanged @32768", [] { return rateScaledPole (0.99005f, 32768.0f); }, 0.99005, 1e-7 },
        { "rateScaledPole square root @65536", [] { return rateScaledPole (0.9f, 65536.0f); }, std::sqrt (0.9), 1e-6 },
        { "rateScaledPole keeps the time constant @44.1k",
          [] { return 44100.0 * std::log (double (rateScaledPole (0.99005f, 44100.0f))); },
          32768.0 * std::log (double (0.99005f)), 0.01 },

        // Pre-delay in samples from a 0..1 control, 0 .. 300 ms, held to the pre-delay rings
        // (0.001 is not exact in float: 300 ms at 48 kHz is a little over 14400 samples).
        { "squaredPredelaySamplesLeftToRight 1 @48k", [] { return squaredPredelaySamplesLeftToRight (1.0f, 48000.0f); }, 14400.0009765625 },
        { "squaredPredelaySamplesLeftToRight 0.5 @48k", [] { return squaredPredelaySamplesLeftToRight (0.5f, 48000.0f); }, 3600.000244140625 },
        { "squaredPredelaySamplesLeftToRight 0 gives 1", [] { return squaredPredelaySamplesLeftToRight (0.0f, 48000.0f); }, 1 },
        { "squaredPredelaySamplesLeftToRight held @192k", [] { return squaredPredelaySamplesLeftToRight (1.0f, 192000.0f); }, 32752 },

        // Delay line offsets, counted from the write index.
        { "readLinear(1) is the sample just written", [] { return rampRing (10).readLinear (1.0f); }, 10 },
        { "readLinear(3) is three writes ago", [] { return rampRing (10).readLinear (3.0f); }, 8 },
        { "readLinear(0) is the oldest sample", [] { return rampRing (20).readLinear (0.0f); }, 5 },
        { "readLinear after wrapping", [] { return rampRing (20).readLinear (14.0f); }, 7 },
        { "readLinear interpolates", [] { return rampRing (10).readLinear (2.25f); }, 8.75 },
        { "readLinear below 0 reads 0", [] { return rampRing (20).readLinear (-3.0f); }, 5 },
        { "readLinear above N-2 reads N-2", [] { return rampRing (20).readLinear (100.0f); }, 7 },
        { "readCubic integer offset is the sample", [] { return rampRing (20).readCubic (5.0f); }, 16 },
        { "readCubic is exact on a ramp", [] { return rampRing (20).readCubic (5.5f); }, 15.5, 1e-5 },
        { "readCubic below 1 reads 1", [] { return rampRing (20).readCubic (0.3f); }, 20 },
        { "readCubic above N-4 reads N-4", [] { return rampRing (20).readCubic (13.7f); }, 9 },
        { "readCubic far above N-4 reads N-4", [] { return rampRing (20).readCubic (1e9f); }, 9 },
        { "history-size ring: newest at offset 1",
          [] { auto r = std::make_unique<DelayLine<4194304>>(); r->write (3.0f); r->write (4.0f); return r->readLinear (1.0f); }, 4 },
        { "history-size ring: offset held to N-2",
          [] { auto r = std::make_unique<DelayLine<4194304>>(); r->write (7.0f);
               // 7 then 4194301 zeros leaves the 7 at offset 4194302, which is N-2 for N =
               // 4194304; reading at 1e9 is held to N-2 and so finds it.
               for (int i = 0; i < 4194302 - 1; ++i) r->write (0.0f);
               return r->readLinear (1.0e9f); }, 7 },
        { "clear empties the ring",
          [] { auto r = rampRing (20); r.clear(); return std::abs (r.readLinear (1.0f)) + std::abs (r.readCubic (7.5f)) + double (r.writeIndex); },
          0 },

        // Allpass: -g at once, 1 - g^2 after D samples, energy kept.
        { "allpass g=0.5 first output", [] { return allpassImpulseResponse<64> (5, 0.5f, 64)[0]; }, -0.5 },
        { "allpass g=0.5 at D", [] { return allpassImpulseResponse<64> (5, 0.5f, 64)[5]; }, 0.75 },
        { "allpass g=0.5 silent between", [] { auto r = allpassImpulseResponse<64> (5, 0.5f, 64); return firstNonZero ({ r.begin() + 1, r.end() }) + 1; }, 5 },
        { "allpass g=-0.5996 first output", [] { return allpassImpulseResponse<64> (7, -0.5996f, 64)[0]; }, 0.5996, 1e-7 },
        { "allpass g=-0.5996 at D", [] { return allpassImpulseResponse<64> (7, -0.5996f, 64)[7]; }, 1.0 - 0.5996 * 0.5996, 1e-6 },
        { "allpass g=0.5 keeps energy", [] { return energy (allpassImpulseResponse<64> (5, 0.5f, 2000)); }, 1.0, 1e-5 },
        { "allpass g=-0.7 keeps energy", [] { return energy (allpassImpulseResponse<4096> (1000, -0.7f, 200000)); }, 1.0, 1e-4 },
        { "allpass delay N-1 wraps", [] { return allpassImpulseResponse<64> (63, 0.5f, 200)[63]; }, 0.75 },
        { "allpass delay 0 held to 1", [] { return allpassImpulseResponse<64> (0, 0.5f, 8)[1]; }, 0.75 },
        { "allpass delay above N-1 held to N-1", [] { return allpassImpulseResponse<64> (500, 0.5f, 200)[63]; }, 0.75 },
        { "allpass prepare clears the ring",
          [] { Allpass<64> a; a.prepare (3, 0.5f); for (int i = 0; i < 10; ++i) a.process (1.0f);
               // The same delay is prepared again after ten inputs of 1; with delay 3, any
               // leftover ring content would reappear within these four zero-input outputs, so a
               // sum of 0 shows the ring was emptied.
               a.prepare (3, 0.5f); return double (a.process (0.0f)) + a.process (0.0f) + a.process (0.0f) + a.process (0.0f); },
          0 },

        // LFO values at chosen phases (amplitude 1).
        { "sine at pi/2", [] { return lfoValueAt (0, 1.5707964f); }, 1.0, 1e-5 },
        { "triangle at 0", [] { return lfoValueAt (1, 0.0f); }, 1.0, 1e-6 },
        { "triangle at pi", [] { return lfoValueAt (1, 3.1415927f); }, -1.0, 1e-6 },
        { "falling saw at 0", [] { return lfoValueAt (2, 0.0f); }, 1.0 },
        { "rising saw at pi/2", [] { return lfoValueAt (3, 1.5707964f); }, -0.5, 1e-6 },
        { "square just below pi", [] { return lfoValueAt (4, 3.14159f); }, 1.0 },
        { "square at exactly pi", [] { return lfoValueAt (4, 3.1415927f); }, -1.0 },
        { "band-limited square, step edge", [] { return lfoValueAt (7, 0.0f); }, 0.0 },
        { "band-limited square, mid-cycle", [] { return lfoValueAt (7, 1.0f); }, 0.707, 1e-6 },
        { "band-limited saw, mid-cycle", [] { return lfoValueAt (6, 1.5707964f); }, 0.5, 1e-6 },
        { "band-limited saw, at the step", [] { return lfoValueAt (6, 0.0f); }, 0.0, 1e-6 },
        { "integrated square, one step", [] { return lfoValueAt (5, 1.0f, 0.01f); }, 0.01, 1e-7 },
        { "waveform 8 is silent", [] { return lfoValueAt (8, 1.0f); }, 0.0 },
        { "waveform 8 still advances", [] { return lfoPhaseAfterTick (8, 1.0f, 0.25f); }, 1.25 },
        { "phase equal to 2 pi is not wrapped", [] { return lfoPhaseAfterTick (0, 6.2831855f, 0.0f); }, double (6.2831855f) },
        { "phase beyond 2 pi wraps once", [] { return lfoPhaseAfterTick (0, 6.2f, 0.1f); }, double ((6.2f + 0.1f) - 6.2831855f), 1e-6 },
        { "setFrequency gives hz * 2 pi / rate",
          [] { Lfo l; l.prepare (48000.0f); l.setFrequency (3.0f); return l.phaseStep; }, 3.0 * 6.2831855 / 48000.0, 1e-9 },
        { "prepare resets phase and integrator",
          [] { Lfo l; l.prepare (44100.0f); l.waveform = 5; l.amplitude = 1.0f;
               // 1000 ticks of waveform 5 move the phase and build up the integrator, so the
               // second prepare has state to reset.
               for (int i = 0; i < 1000; ++i) l.tick();
               // Each term is 0 only if prepare zeroed the phase and the integrator and set the
               // step back to 100 Hz at 44.1 kHz.
               l.prepare (44100.0f); return double (l.phase) + l.integrator + std::abs (l.phaseStep - 100.0f * 6.2831855f / 44100.0f); },
          0, 1e-7 },

        // fastSine over one whole cycle.
        { "fastSine worst error over a cycle", fastSineMaxError, 0.0, 1e-6 },

        // Smoother: jumps on prepare, then follows with time constant T.
        { "smoother starts at its target",
          [] { OnePoleSmoother s; s.prepare (48000.0f, 0.02f, 0.7f); return s.next (0.7f); }, 0.7, 1e-7 },
        { "smoother after T", [] { return smootherAfter (2400); }, 1.0 - std::exp (-1.0), 1e-4 },
        { "smoother after 5T", [] { return smootherAfter (12000); }, 1.0 - std::exp (-5.0), 1e-4 },
        { "one-pole low-pass first step", [] { OnePole p { 0.0f, 0.6f }; return p.process (1.0f); }, 0.4, 1e-7 },

        // Blocks built from the primitives.
        { "allpass series is its stages one after another",
          [] { const auto a = seriesImpulseResponse (3000), b = chainedImpulseResponse (3000);
               // The two vectors are compared sample for sample, giving 1 only if all 3000 values
               // are identical.
               return double (a == b); }, 1.0 },
        { "allpass series first output is the product of minus the gains",
          [] { return seriesImpulseResponse (1)[0]; }, -0.6 * 0.5 * -0.62, 1e-7 },
        { "allpass series keeps energy", [] { return energy (seriesImpulseResponse (40000)); }, 1.0, 1e-4 },

        { "quadrature pair starts at sine 0", [] { return quadratureAfter (0).first; }, 0.0, 1e-6 },
        { "quadrature pair: the right leads by a quarter cycle", [] { return quadratureAfter (0).second; }, 1.0, 1e-5 },
        { "quadrature pair: the left reaches 1 a quarter cycle later", [] { return quadratureAfter (12000).first; }, 1.0, 1e-5 },
        { "quadrature pair: the right is then at 0", [] { return quadratureAfter (12000).second; }, 0.0, 1e-4 },

        { "high-pass by difference passes c of a step at once", [] { return highPassOfStepAfter (0, 0.99f); }, 0.99, 1e-7 },
        { "high-pass by difference decays a step as c^n", [] { return highPassOfStepAfter (100, 0.99f); }, std::pow (0.99, 101.0), 1e-5 },
        // The float low-pass stalls within a few steps of 1 once its step falls
        // below half a float step.
        { "high-pass by difference blocks a constant", [] { return highPassOfStepAfter (100000, 0.99f); }, 0.0, 1e-5 },

        { "rate x * 1.45 * x spans 0.05 Hz", [] { return squaredLfoRateHzLeftToRight (0.0f); }, 0.05, 1e-7 },
        { "rate x * 1.45 * x spans 1.5 Hz", [] { return squaredLfoRateHzLeftToRight (1.0f); }, 1.5, 1e-6 },
    };

    for (const auto& c : cases)
    {
        // The trace adds the case name to any failure, since every case passes through the same
        // assertion.
        SCOPED_TRACE (c.name);
        // With tolerance 0 this is an exact comparison.
        EXPECT_NEAR (c.measure(), c.expected, c.tolerance);
    }
}
