#pragma once

#include "engine/algorithms/NotBuiltAlgorithm.h"

#include <type_traits>

// NOT BUILT YET: the "Plate" algorithm. Until its reverb exists it passes
// dry x input and adds no wet.
struct PlateReverb : NotBuiltAlgorithm
{
};

static_assert (std::is_trivially_copyable_v<PlateReverb>);
