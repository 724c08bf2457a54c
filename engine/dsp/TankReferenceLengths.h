#pragma once

#include "engine/dsp/AllpassSeries.h"
#include "engine/dsp/RateScaling.h"

// Lengths at 32768 Hz (the right series allpasses at 48000 Hz) shared by the
// algorithms built on a figure-of-eight tank of two halves. Each algorithm
// scales them to its rate with toSamples32k or toSamples48k.
namespace tank_reference_lengths
{
// Four allpasses in series in front of each tank half.
inline constexpr int seriesAllpassesLeft[4] { 223, 436, 867, 1191 };      // at 32768 Hz
inline constexpr int seriesAllpassesRight48k[4] { 337, 653, 1291, 1777 }; // at 48000 Hz

// The two plain allpasses of each half.
inline constexpr int halfAAllpasses[2] { 1278, 2187 };
inline constexpr int halfBAllpasses[2] { 1198, 1867 };

// Centre delays of each half's modulated allpass.
inline constexpr int halfAModulatedCentre = 2341;
inline constexpr int halfBModulatedCentre = 2667;

// Where one half reads the other half's ring.
inline constexpr int halfBReadsHalfA = 3736;
inline constexpr int halfAReadsHalfB = 3491;
} // namespace tank_reference_lengths

// The four series allpasses (gain 0.5) in front of a tank half.
using TankSeriesAllpasses = AllpassSeries<2048, 4096, 8192, 8192>;

// The left series at its 32768 Hz lengths, the right one at its 48000 Hz
// lengths.
inline void prepareTankSeriesAllpasses (TankSeriesAllpasses& left, TankSeriesAllpasses& right, float sampleRate) noexcept
{
    constexpr float gains[4] { 0.5f, 0.5f, 0.5f, 0.5f };
    left.prepareScaled (tank_reference_lengths::seriesAllpassesLeft, gains, sampleRate, &toSamples32k);
    right.prepareScaled (tank_reference_lengths::seriesAllpassesRight48k, gains, sampleRate, &toSamples48k);
}
