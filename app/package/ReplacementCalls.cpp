/*
 * Binds the replacement calls to this machine: renameat2 reporting the failure's errno, and one
 * default call set built on first use and then shared.
 */
#include "app/package/ReplacementCalls.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

namespace tl {

int renameWithFlags(const std::filesystem::path& from, const std::filesystem::path& to, unsigned flags)
{
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags) == 0 ? 0 : errno;
}

const ReplacementCalls& systemReplacementCalls()
{
    static const ReplacementCalls calls;
    return calls;
}

} // namespace tl
