/*
 * Reads TMPDIR on every call, so a change to the environment is seen.
 */
#include "platform/TemporaryFolder.h"

#include <cstdlib>

namespace tl {

std::filesystem::path temporaryFolder()
{
    const char* named = std::getenv("TMPDIR");
    return named && *named ? std::filesystem::path(named) : std::filesystem::path("/tmp");
}

} // namespace tl
