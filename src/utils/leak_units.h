#pragma once

#include "models/leak.h"
#include "models/project.h"

// The unit rules that the project settings save applies to every leak.
namespace leakunits {

// Whether the leaks must follow a change from `previous` to `updated`: the
// price differs numerically (NaN counts as different), a unit text or the
// currency differs, or the hours differ.
bool needUpdateLeak(const Project &updated, const Project &previous);

// Converts the leak in place to the project's units and recomputes its yearly
// cost when the price or hours differ. Does not touch update_at.
Leak &convertLeak(Leak &leak, const Project &project);

} // namespace leakunits
