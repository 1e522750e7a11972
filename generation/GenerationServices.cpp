/*
 * Bundles the shared server context (transport, defaults, clock, and a network log set from the
 * process environment) with the environment and the provider image service.
 */
#include "generation/GenerationServices.h"

namespace tl {

GenerationServices::GenerationServices(
    HttpTransport& transport, Defaults& defaults, const Environment& processEnvironment, const Clock& clock)
    : server { .transport = transport,
        .defaults = defaults,
        .clock = clock,
        .networkLog = AINetworkLog(processEnvironment) }
    , environment(processEnvironment)
    , providers(makeProviderImageService(transport, processEnvironment))
{
}

} // namespace tl
