#pragma once

#include "engine/algorithms/NotBuiltAlgorithm.h"

#include <type_traits>

// NOT BUILT YET: the "Expand" algorithm. Until its reverb exists it passes
// dry x input and adds no wet.
struct ExpandReverb : NotBuiltAlgorithm
{
};

static_assert (std::is_trivially_copyable_v<ExpandReverb>);
