#pragma once

#include "presets/Preset.h"

#include <vector>

// The 12 presets built into the program, in Program Change order (index 0 is
// "01 - Celestial Cathedral"). The first call, from any thread, builds the
// list; it is read-only afterwards and lives until the program exits.
const std::vector<Preset>& getFactoryPresets();
