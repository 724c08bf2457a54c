#pragma once

#include "engine/algorithms/NotBuiltAlgorithm.h"

#include <type_traits>

// NOT BUILT YET: the "Ephemeral" algorithm. Until its reverb exists it passes
// dry x input and adds no wet.
struct EphemeralReverb : NotBuiltAlgorithm
{
};

static_assert (std::is_trivially_copyable_v<EphemeralReverb>);
