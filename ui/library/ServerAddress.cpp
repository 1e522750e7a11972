/*
 * Gives the services' own address getter when one is set, otherwise one resolving the
 * environment's address on each call.
 */
#include "ui/library/ServerAddress.h"

#include "app/update/ServerAddresses.h"
#include "generation/GenerationServices.h"

namespace tl::ui {

std::function<std::string()> serverAddress(const GenerationServices& generation)
{
    if (generation.serverURL) return generation.serverURL;
    return [&environment = generation.environment] { return resolvedServerURL(environment); };
}

} // namespace tl::ui
