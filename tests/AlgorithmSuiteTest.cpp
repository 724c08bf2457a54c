#include "AlgorithmProbe.h"
#include "EngineTestSupport.h"

#include "engine/AlgorithmSlots.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// Properties every reverb algorithm must have, run over a table of algorithm
// types at the rates the engine meets. Adding an algorithm is one row, and an
// algorithm without a row fails EveryAlgorithmHasARow.

using namespace enginetest;

namespace
{
struct Controls
{
    float decay = 0.5f, pot1 = 0.5f, pot2 = 0.5f, wet = 1.0f, dry = 0.0f, predelay = 0.0f, damping = 0.5f;
};

struct Stereo
{
    std::vector<float> left, right;
};

// Runs a freshly prepared algorithm: the controls are set, `settle` samples of
// silence let the smoothers arrive, then `input` (sample index -> value, both
// channels) runs for `length` samples.
template <typename Algorithm, typename Input>
Stereo run (float rate, const Controls& c, int settle, int length, Input input)
{
    auto algorithm = std::make_unique<Algorithm>();
    algorithm->prepare (rate);
    algorithm->setDecay (c.decay);
    algorithm->setPot1 (c.pot1);
    algorithm->setPot2 (c.pot2);
    algorithm->setWet (c.wet);
    algorithm->setDry (c.dry);
    algorithm->setPredelay (c.predelay);
    algorithm->setDamping (c.damping);

    float l, r;
    for (int i = 0; i < settle; ++i)
        algorithm->process (0.0f, 0.0f, l, r);

    Stereo out;
    out.left.reserve ((std::size_t) length);
    out.right.reserve ((std::size_t) length);
    for (int i = 0; i < length; ++i)
    {
        const float x = input (i);
        algorithm->process (x, x, l, r);
        out.left.push_back (l);
        out.right.push_back (r);
    }
    return out;
}

struct NoiseBurst
{
    Noise noise;
    int burstLength;
    float operator() (int i) { return i < burstLength ? noise.next() : 0.0f; }
};

float impulse (int i) { return i == 0 ? 1.0f : 0.0f; }

using Runner = Stereo (*) (float rate, const Controls&, int settle, int length, bool burst);

template <typename Algorithm>
Stereo runAlgorithm (float rate, const Controls& c, int settle, int length, bool burst)
{
    if (burst)
        return run<Algorithm> (rate, c, settle, length, NoiseBurst { Noise {}, length / 2 });
    return run<Algorithm> (rate, c, settle, length, impulse);
}

// Which pots, if any, set an LFO's depth and rate: with the depth at 0 the
// rate must make no difference at all.
enum class Modulation
{
    none,              // no LFO worth the check
    pot1RatePot2Depth,
    pot2RatePot1Depth,
    pot1SwingNeverStill,  // pot1 at 0 gives the least swing, never none
};

struct AlgorithmRow
{
    const char* name;
    const void* type;  // typeTag<Algorithm>, to find the rows of the built algorithms
    Runner runner;
    float (*predelayMs) (float x);  // the algorithm's pre-delay mapping
    Modulation modulation;
    void (*wetZeroGivesExactlyDry) (float rate);
    void (*allocatesNothing) (float rate);
    void (*predelayHeldToRingAt192k)();
    void (*depthZeroMakesRateIrrelevant) (float rate, bool rateOnPot1);
    float onsetPredelay = 0.5f;  // the pre-delay control the onset check sets
    float leastSwingMs = 0.0f;  // how far the least modulation moves a delay that no control stills
    float decaySteps[3] { 0.1f, 0.5f, 0.9f };  // each must lengthen the reverb time
};

void PrintTo (const AlgorithmRow& r, std::ostream* os) { *os << r.name; }

template <typename Algorithm>
const char typeTag = 0;

template <typename Algorithm>
void depthZeroMakesRateIrrelevant (float rate, bool rateOnPot1)
{
    algorithm_probe::expectDepthZeroMakesRateIrrelevant<Algorithm> (rate, rateOnPot1);
}

template <typename Algorithm>
AlgorithmRow row (const char* name, float (*predelayMs) (float), Modulation modulation)
{
    return { name, &typeTag<Algorithm>, &runAlgorithm<Algorithm>, predelayMs, modulation,
             &algorithm_probe::expectWetZeroGivesExactlyDry<Algorithm>,
             &algorithm_probe::expectNoAllocationAfterConstruction<Algorithm>,
             &algorithm_probe::expectPredelayHeldToRingAt192k<Algorithm>,
             &depthZeroMakesRateIrrelevant<Algorithm> };
}

float squareLawUpTo300Ms (float x) { return x * x * 300.0f; }

// For algorithms whose first output does not follow the pre-delay alone: the
// first sample at which `newest` (the newest sample of a ring that takes the
// pre-delayed signal as it is) shows an impulse on the left input.
template <typename Algorithm, float (*newest) (const Algorithm&)>
int firstPredelayedArrival (Algorithm& algorithm, int length)
{
    float l, r;
    for (int n = 0; n < length; ++n)
    {
        algorithm.process (n == 0 ? 1.0f : 0.0f, 0.0f, l, r);
        if (newest (algorithm) != 0.0f)
            return n;
    }
    return -1;
}

// Ephemeral feeds its network before the pre-delay: from about 70 ms of
// pre-delay on, the network is heard before the pre-delayed early taps and
// the first output stops following the pre-delay. Its onset check stays below
// that (0.4: 48 ms), and its 192 kHz check watches the pre-delayed signal
// itself, the newest sample of the left early ring.
float newestEarly (const EphemeralReverb& ephemeral) { return ephemeral.earlyLeft.readLinear (1.0f); }

AlgorithmRow ephemeralRow()
{
    // Pot1 moves rate and depth together, and the depth never falls below 23
    // samples (at 48 kHz): there is no setting without modulation.
    auto r = row<EphemeralReverb> ("Ephemeral", squareLawUpTo300Ms, Modulation::none);
    r.onsetPredelay = 0.4f;
    r.predelayHeldToRingAt192k = &algorithm_probe::expectPredelayHeldToRingAt192k<EphemeralReverb, &firstPredelayedArrival<EphemeralReverb, &newestEarly>>;
    return r;
}

// Spiral's comb sits between the pre-delay and everything else, and its tap
// swings over at least 20.56 samples (at 48 kHz, pot1 0): the first output
// moves with the swing's phase. Its onset check runs at pot1 0 and allows that
// swing; its 192 kHz check watches the pre-delayed signal itself, the newest
// sample of the left spiral ring.
float newestSpiral (const SpiralReverb& spiral) { return spiral.spiralL.ring.readLinear (1.0f); }

AlgorithmRow spiralRow()
{
    // Pot1 sets both the spiral's swing and its rate, and the tank LFOs have a
    // fixed depth: no control takes the modulation to 0.
    auto r = row<SpiralReverb> ("Spiral", squareLawUpTo300Ms, Modulation::pot1SwingNeverStill);
    r.leastSwingMs = 20.56f / 48.0f;
    r.predelayHeldToRingAt192k = &algorithm_probe::expectPredelayHeldToRingAt192k<SpiralReverb, &firstPredelayedArrival<SpiralReverb, &newestSpiral>>;
    return r;
}

// Modulation's first sound is its wandering copy, which pot1 moves between the
// two runs; its wandering ring takes the pre-delayed signal.
float newestWandering (const ModulationReverb& modulation) { return modulation.wanderRing[0].readLinear (1.0f); }

// Bloom's onset ring takes its pre-delayed signal.
float newestOnset (const BloomReverb& bloom) { return bloom.onsetLeft.read (1.0f); }

AlgorithmRow modulationRow()
{
    // Its LFO rates are fixed: pot1 and pot2 only set how far the wandering
    // taps and the tank allpasses swing, so there is no rate to compare.
    auto r = row<ModulationReverb> ("Modulation", squareLawUpTo300Ms, Modulation::none);
    r.predelayHeldToRingAt192k = &algorithm_probe::expectPredelayHeldToRingAt192k<ModulationReverb, &firstPredelayedArrival<ModulationReverb, &newestWandering>>;
    return r;
}

float powerLawUpTo1550Ms (float x) { return std::pow (x, 2.9f) * 1550.0f; }

AlgorithmRow bloomRow()
{
    // Its modulation rates are fixed: pot2 only sets how far the lines and
    // the pair rotations move, so there is no rate to compare.
    auto r = row<BloomReverb> ("Bloom", powerLawUpTo1550Ms, Modulation::none);
    // Its pre-delay rings hold 74496 samples: 1550 ms at 192 kHz is held at
    // 74488, read before the write, a delay of 74488 against 1 at pre-delay 0;
    // the 30 ms glide stops about 22 samples short.
    r.predelayHeldToRingAt192k = [] {
        algorithm_probe::expectPredelayHeldAt192k<BloomReverb, &firstPredelayedArrival<BloomReverb, &newestOnset>> (74487, 51);
    };
    // Its onset delay (305 ms at pot1 0.5) comes on top of the pre-delay;
    // 0.4 (109 ms) keeps the sum inside the check's half second.
    r.onsetPredelay = 0.4f;
    // Its reverberation time grows with exp(2.86 decay^4.8): under 11% from
    // decay 0.1 to 0.5, and less still at 192 kHz, where its lines are held
    // at their rings' limits. The middle step sits where it rises.
    r.decaySteps[1] = 0.8f;
    return r;
}

const AlgorithmRow algorithmRows[] = {
    row<SpringReverb> ("Spring", squareLawUpTo300Ms, Modulation::pot1RatePot2Depth),
    row<CathedralReverb> ("Cathedral", squareLawUpTo300Ms, Modulation::pot1RatePot2Depth),
    row<CloudReverb> ("Cloud", squareLawUpTo300Ms, Modulation::pot1RatePot2Depth),
    ephemeralRow(),
    // Pot1 freezes and levels the shimmer layer, pot2 sets its tone; the
    // LFOs run at fixed rates and depths that no control changes.
    row<InfiniteReverb> ("Infinite", squareLawUpTo300Ms, Modulation::none),
    // Pot1 is the shimmer level and pot2 the swell time; the LFOs run at a
    // fixed rate and depth.
    row<ExpandReverb> ("Expand", squareLawUpTo300Ms, Modulation::none),
    row<PlateReverb> ("Plate", squareLawUpTo300Ms, Modulation::pot1RatePot2Depth),
    row<RoomReverb> ("Room", squareLawUpTo300Ms, Modulation::pot1RatePot2Depth),
    spiralRow(),
    row<HallReverb> ("Hall", squareLawUpTo300Ms, Modulation::pot1RatePot2Depth),
    // The pots are a tremolo's rate and depth; the tank LFOs swing at a fixed
    // depth, the same in both runs of the depth column.
    row<DividedReverb> ("Divided", squareLawUpTo300Ms, Modulation::pot1RatePot2Depth),
    modulationRow(),
    bloomRow(),
};

template <std::size_t... Slots>
std::vector<std::pair<int, const void*>> algorithmTypes (std::index_sequence<Slots...>)
{
    return { { (int) Slots, &typeTag<AlgorithmAt<Slots>> }... };
}

const float rates[] = { 44100.0f, 48000.0f, 96000.0f, 192000.0f };

// First sample whose level reaches a thousandth of the loudest.
long onset (const Stereo& s)
{
    float peak = 0.0f;
    for (std::size_t i = 0; i < s.left.size(); ++i)
        peak = std::max ({ peak, std::abs (s.left[i]), std::abs (s.right[i]) });
    for (std::size_t i = 0; i < s.left.size(); ++i)
        if (std::max (std::abs (s.left[i]), std::abs (s.right[i])) >= peak * 1e-3f)
            return (long) i;
    return -1;
}

// Seconds for the backward-integrated energy to fall from -5 dB to -25 dB,
// scaled to a 60 dB decay.
double reverbTime (const Stereo& s, float rate)
{
    std::vector<double> remaining (s.left.size() + 1, 0.0);
    for (std::size_t i = s.left.size(); i-- > 0;)
        remaining[i] = remaining[i + 1] + (double) s.left[i] * s.left[i] + (double) s.right[i] * s.right[i];
    const auto crossing = [&] (double dB)
    {
        const double level = remaining[0] * std::pow (10.0, dB / 10.0);
        for (std::size_t i = 0; i < remaining.size(); ++i)
            if (remaining[i] <= level)
                return (double) i;
        return (double) remaining.size();
    };
    return (crossing (-25.0) - crossing (-5.0)) * 3.0 / rate;
}
} // namespace

TEST (AlgorithmSuiteTable, EveryAlgorithmHasARow)
{
    for (const auto& [slot, type] : algorithmTypes (std::make_index_sequence<algorithmSlotCount>()))
    {
        const bool listed = std::any_of (std::begin (algorithmRows), std::end (algorithmRows),
                                         [t = type] (const AlgorithmRow& r) { return r.type == t; });
        EXPECT_TRUE (listed) << "the algorithm of slot " << slot << " has no row in the suite";
    }
}

class AlgorithmSuite : public testing::TestWithParam<AlgorithmRow> {};

TEST_P (AlgorithmSuite, WetZeroGivesExactlyDry)
{
    juce::ScopedNoDenormals noDenormals;
    for (const float rate : { 44100.0f, 192000.0f })
    {
        SCOPED_TRACE (testing::Message() << rate);
        GetParam().wetZeroGivesExactlyDry (rate);
    }
}

TEST_P (AlgorithmSuite, AllocatesNothingAfterConstruction)
{
    juce::ScopedNoDenormals noDenormals;
    GetParam().allocatesNothing (96000.0f);
}

TEST_P (AlgorithmSuite, PredelayIsHeldToItsRingAt192k)
{
    juce::ScopedNoDenormals noDenormals;
    GetParam().predelayHeldToRingAt192k();
}

TEST_P (AlgorithmSuite, DepthZeroLeavesTheNetworkTimeInvariant)
{
    juce::ScopedNoDenormals noDenormals;
    const auto& r = GetParam();
    if (r.modulation == Modulation::none || r.modulation == Modulation::pot1SwingNeverStill)
        GTEST_SKIP() << r.name << " has no LFO depth control that reaches 0";
    for (const float rate : { 48000.0f, 192000.0f })
    {
        SCOPED_TRACE (testing::Message() << rate);
        r.depthZeroMakesRateIrrelevant (rate, r.modulation == Modulation::pot1RatePot2Depth);
    }
}

TEST_P (AlgorithmSuite, OutputIsFiniteAndBoundedAtEveryControlCorner)
{
    juce::ScopedNoDenormals noDenormals;
    const auto& row = GetParam();
    for (const float rate : rates)
        for (int corner = 0; corner < 32; ++corner)
        {
            const auto bit = [corner] (int b) { return (corner >> b) & 1 ? 1.0f : 0.0f; };
            Controls c { bit (0), bit (1), bit (2), 1.0f, 1.0f, bit (3), bit (4) };
            const auto out = row.runner (rate, c, 0, (int) (0.4f * rate), true);

            float loudest = 0.0f;
            bool finite = true;
            for (std::size_t i = 0; i < out.left.size(); ++i)
            {
                finite = finite && std::isfinite (out.left[i]) && std::isfinite (out.right[i]);
                loudest = std::max ({ loudest, std::abs (out.left[i]), std::abs (out.right[i]) });
            }
            EXPECT_TRUE (finite) << "rate " << rate << " corner " << corner;
            EXPECT_LT (loudest, 4.0f) << "rate " << rate << " corner " << corner;
        }
}

TEST_P (AlgorithmSuite, OnsetMovesByTheMappedPredelay)
{
    juce::ScopedNoDenormals noDenormals;
    const auto& row = GetParam();
    for (const float rate : rates)
    {
        SCOPED_TRACE (testing::Message() << rate);
        Controls c;
        c.decay = 0.3f;
        (row.modulation == Modulation::pot1SwingNeverStill ? c.pot1 : c.pot2) = 0.0f;  // least modulation
        const int settle = (int) rate;  // the pre-delay glides there first
        const long near = onset (row.runner (rate, c, settle, (int) (0.5f * rate), false));
        c.predelay = row.onsetPredelay;
        const long far = onset (row.runner (rate, c, settle, (int) (0.5f * rate), false));

        const double expected = (row.predelayMs (row.onsetPredelay) - row.predelayMs (0.0f)) * 0.001 * rate;
        const double swing = row.leastSwingMs > 0.0f ? std::ceil (row.leastSwingMs * 0.001 * rate) + 1.0 : 0.0;
        EXPECT_NEAR ((double) (far - near), expected, 3.0 + expected * 0.002 + swing);
    }
}

TEST_P (AlgorithmSuite, ReverbTimeRisesWithDecay)
{
    juce::ScopedNoDenormals noDenormals;
    const auto& row = GetParam();
    for (const float rate : { 48000.0f, 192000.0f })
    {
        SCOPED_TRACE (testing::Message() << rate);
        double previous = 0.0;
        for (const float decay : row.decaySteps)
        {
            Controls c;
            c.decay = decay;
            const double t = reverbTime (row.runner (rate, c, (int) (0.2f * rate), (int) (8.0f * rate), false), rate);
            EXPECT_GT (t, previous * 1.15) << "decay " << decay;
            previous = t;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Algorithms, AlgorithmSuite, testing::ValuesIn (algorithmRows),
                          [] (const testing::TestParamInfo<AlgorithmRow>& info) { return std::string (info.param.name); });
