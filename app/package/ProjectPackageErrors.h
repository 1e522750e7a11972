/*
 * Builds the user-facing PackageError texts that the package reading, writing and replacement code
 * return, each naming its path escaped for display. It also holds two existence checks that look
 * at a link itself rather than what it leads to. Only changedElsewhere sets the flag that
 * separates a package another program rewrote from an ordinary file fault.
 */
#pragma once

#include "app/package/ProjectPackage.h"
#include "platform/Text.h"

#include <filesystem>
#include <system_error>

namespace tl::package_detail {

// "“path”: cause", the path escaped for display.
inline PackageError fileError(const std::filesystem::path& path, const std::error_code& error)
{
    return PackageError { "“" + escapedForDisplay(path.string()) + "”: " + error.message() };
}

// The same for the error number a rename gave.
inline PackageError fileError(const std::filesystem::path& path, int error)
{
    // generic_category turns a raw errno such as ENOENT into the same portable message the
    // error_code overload prints.
    return fileError(path, std::error_code(error, std::generic_category()));
}

inline PackageError savingElsewhere(const std::filesystem::path& package)
{
    return PackageError { "“" + escapedForDisplay(package.string())
        + "” is being saved by another instance of Tidelumine" };
}

inline PackageError notAPackage(const std::filesystem::path& folder)
{
    return PackageError { "“" + escapedForDisplay(folder.string())
        + "” holds no Tidelumine project, so it was left as it is" };
}

inline PackageError openElsewhere(const std::filesystem::path& package)
{
    return PackageError { "“" + escapedForDisplay(package.string())
        + "” is open in another window of Tidelumine, so it was left as it is" };
}

inline PackageError changedElsewhere(const std::filesystem::path& package)
{
    return PackageError { .description = "“" + escapedForDisplay(package.string()) + "” was changed by another program",
        .changedElsewhere = true };
}

inline bool isLink(const std::filesystem::path& path)
{
    std::error_code error;
    // symlink_status does not follow the link, so even a dangling link is seen; when the lookup
    // fails the answer is false.
    return std::filesystem::is_symlink(std::filesystem::symlink_status(path, error));
}

// Whether anything, a link included, stands at `path`.
inline bool isThere(const std::filesystem::path& path)
{
    std::error_code ignored;
    // Unlike fs::exists on the path, a dangling link counts as standing there; a failed lookup
    // reads as nothing there.
    return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

} // namespace tl::package_detail
