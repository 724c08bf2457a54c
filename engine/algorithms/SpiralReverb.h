#pragma once

#include "engine/algorithms/NotBuiltAlgorithm.h"

#include <type_traits>

// NOT BUILT YET: the "Spiral" algorithm. Until its reverb exists it passes
// dry x input and adds no wet.
struct SpiralReverb : NotBuiltAlgorithm
{
};

static_assert (std::is_trivially_copyable_v<SpiralReverb>);
