/*
 * Picks the default export file name and checks a chosen output path before the wallpaper is
 * written. exportTarget follows a link at the output to its file, refuses anything existing that
 * is not a regular file, and refuses a target inside the project package, comparing resolved paths
 * component by component.
 */
#include "app/ExportTarget.h"

#include <algorithm>

namespace tl {
namespace {

namespace fs = std::filesystem;

// The path with its links resolved as far as it exists, without a trailing separator.
fs::path resolved(const fs::path& path)
{
    std::error_code error;
    // weakly_canonical resolves the part that exists and keeps the rest as written; on failure the
    // lexical form is used.
    fs::path whole = fs::weakly_canonical(fs::absolute(path, error), error);
    if (error) whole = fs::absolute(path).lexically_normal();
    // Drops an empty last component, so "/a/b/" becomes "/a/b" and the prefix comparison is not
    // thrown off.
    if (!whole.has_filename() && whole.has_relative_path()) whole = whole.parent_path();
    return whole;
}

bool isInside(const fs::path& path, const fs::path& folder)
{
    const fs::path inner = resolved(path);
    const fs::path outer = resolved(folder);
    // Inside means every folder component matches the path's start: "/p/pkg" holds
    // "/p/pkg/images/x" but not "/p/pkg2".
    return std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end()).first == outer.end();
}

} // namespace

std::string proposedExportFileName(const std::optional<fs::path>& projectPath)
{
    if (projectPath) {
        auto name = projectPath->filename();
        // A path ending in a separator has an empty file name, so the folder's own name is used:
        // "/x/Trip.pkg/" gives "Trip.heic".
        if (name.empty()) name = projectPath->parent_path().filename();
        const auto stem = name.stem().string();
        if (!stem.empty()) return stem + ".heic";
    }
    return "dynamic-wallpaper.heic";
}

Result<fs::path, ExportTargetRefusal> exportTarget(const fs::path& output, const std::optional<fs::path>& package)
{
    std::error_code error;
    fs::path target = output;
    if (fs::is_symlink(fs::symlink_status(output, error))) {
        target = fs::canonical(output, error);
        if (error)
            return ExportTargetRefusal { ExportTargetRefusal::Kind::notAFile,
                output.string() + " is a link that leads to no file; the wallpaper replaces only a file." };
    }
    const auto type = fs::symlink_status(target, error).type();
    // A missing target is allowed, since the export creates it.
    if (type != fs::file_type::regular && type != fs::file_type::not_found && type != fs::file_type::none)
        return ExportTargetRefusal { ExportTargetRefusal::Kind::notAFile,
            output.string() + " is not a plain file; the wallpaper replaces only a file." };
    if (package && isInside(target, *package))
        return ExportTargetRefusal { ExportTargetRefusal::Kind::insidePackage,
            "The wallpaper cannot be written inside the project it is made from, " + package->string() + "." };
    return target;
}

} // namespace tl
