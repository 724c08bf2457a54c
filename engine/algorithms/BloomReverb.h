#pragma once

#include "engine/algorithms/NotBuiltAlgorithm.h"

#include <type_traits>

// NOT BUILT YET: the "Bloom" algorithm. Until its reverb exists it passes
// dry x input and adds no wet; it already takes its two extra controls.
struct BloomReverb : NotBuiltAlgorithm
{
    void setExtFeedback (float) {}
    void setExtLowEnd (float) {}
};

static_assert (std::is_trivially_copyable_v<BloomReverb>);
