#pragma once

#include <string>
#include <vector>

namespace tl {

// The environment the upscaler's worker starts with: this one's, with OpenMP's threads told to sleep
// at a barrier rather than spin (spinning takes the processor from the window, the encoder and every
// other program) and to be no more than `processors` (processorsAllowed(): the affinity and the
// control group's quota, which the machine's own count knows nothing of). A user's own non-empty
// OMP_WAIT_POLICY or OMP_NUM_THREADS is kept; an empty one counts as none.
std::vector<std::string> upscaleWorkerEnvironment(const char* const* environment, int processors);

} // namespace tl
