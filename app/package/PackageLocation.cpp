/*
 * Maps user-chosen paths to package folders: a selection stands for a package only when it, or the
 * folder holding its project record, carries one of the two package extensions, while saves always
 * land on a ".vorrind" path.
 */
#include "app/package/PackageLocation.h"

#include "app/package/ProjectPackage.h"
#include "platform/Text.h"

namespace tl {

bool hasPackageExtension(const std::filesystem::path& path)
{
    const auto extension = path.extension();
    return extension == ".vorrind" || extension == ".tidelumine";
}

std::optional<std::filesystem::path> packageForSelection(const std::filesystem::path& selection)
{
    auto path = normalizedPath(selection);
    if (path.filename() == projectRecordName) path = path.parent_path();
    if (hasPackageExtension(path)) return path;
    return std::nullopt;
}

std::filesystem::path withSavedPackageExtension(const std::filesystem::path& chosen)
{
    auto path = normalizedPath(chosen);
    if (path.extension() == ".vorrind") return path;
    if (path.extension() == ".tidelumine") return path.replace_extension(".vorrind");
    // Any other extension is kept whole rather than replaced, so "Trip.v2" becomes
    // "Trip.v2.vorrind".
    return path.parent_path() / (path.filename().string() + ".vorrind");
}

} // namespace tl
