#pragma once

#include "engine/dsp/RateScaling.h"
#include "engine/dsp/TappedDiffuser.h"

#include <cstdint>
#include <type_traits>

// A stereo pair of three-stage tapped diffusers with a fixed tone filter in
// front of the last stage: the left lengths are given at 32768 Hz, the right
// ones at 48000 Hz, and both channels read their stage rings at the same
// spacing.
namespace three_stage_diffuser_lengths
{
inline constexpr int allpassesLeft[3] { 27, 43, 458 };        // at 32768 Hz
inline constexpr int allpassesRight48k[3] { 43, 67, 683 };    // at 48000 Hz
inline constexpr int spacing[3] { 500, 500, 2000 };           // at 32768 Hz
inline constexpr float tonePole = 0.8f;                        // at 32768 Hz
// Left output taps: 0 in stage ring 2, 1 to 4 in the output ring, 5 to 8 in
// stage ring 2, 9 in stage ring 1 (at 32768 Hz).
inline constexpr int tapsLeft[10] { 1201, 256, 2409, 3100, 245, 1121, 456, 345, 156, 374 };
} // namespace three_stage_diffuser_lengths

using ThreeStageDiffuser = TappedDiffuser<32768,
                                          DiffuserStage<4096, 256>,
                                          DiffuserStage<4096, 512>,
                                          DiffuserStage<16384, 4096>>;

struct StereoThreeStageDiffuser
{
    ThreeStageDiffuser left;
    ThreeStageDiffuser right;
    std::int32_t spacing[3] { 732, 732, 2930 };  // as at 48000 Hz until prepared

    void prepare (float sampleRate) noexcept
    {
        namespace lengths = three_stage_diffuser_lengths;
        const auto at32k = [sampleRate] (int n) { return toSamples32k (n, sampleRate); };
        const auto at48k = [sampleRate] (int n) { return toSamples48k (n, sampleRate); };
        const float tonePole = rateScaledPole (lengths::tonePole, sampleRate);
        left.prepare ({ at32k (lengths::allpassesLeft[0]), at32k (lengths::allpassesLeft[1]), at32k (lengths::allpassesLeft[2]) }, tonePole);
        right.prepare ({ at48k (lengths::allpassesRight48k[0]), at48k (lengths::allpassesRight48k[1]), at48k (lengths::allpassesRight48k[2]) }, tonePole);
        for (int j = 0; j < 3; ++j)
            spacing[j] = at32k (lengths::spacing[j]);
    }

    void process (float inL, float inR) noexcept
    {
        left.process (inL, spacing);
        right.process (inR, spacing);
    }
};

static_assert (std::is_trivially_copyable_v<StereoThreeStageDiffuser>);
