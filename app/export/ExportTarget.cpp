#include "app/export/ExportTarget.h"

#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace tl {
namespace {

namespace fs = std::filesystem;

struct FolderIdentity {
    dev_t device;
    ino_t inode;
    bool operator==(const FolderIdentity&) const = default;
};

std::optional<FolderIdentity> identityOf(int descriptor)
{
    struct stat status { };
    if (::fstat(descriptor, &status) != 0) return std::nullopt;
    return FolderIdentity { status.st_dev, status.st_ino };
}

// Whether `package` is the folder `path` would be written into or one above it, told by each
// folder's identity as the system walks up from it: a link, another spelling on a caseless disk or
// a folder mounted twice all reach the same folders. Where the nearest folder that exists cannot be
// opened, nothing can be written there either, and the write says why.
bool isInside(const fs::path& path, const fs::path& package)
{
    const int packageFolder = ::open(package.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (packageFolder < 0) return false;
    const auto packageIdentity = identityOf(packageFolder);
    ::close(packageFolder);
    fs::path existing = fs::absolute(path).parent_path();
    int folder = -1;
    while ((folder = ::open(existing.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) < 0 && existing.has_relative_path())
        existing = existing.parent_path();
    if (folder < 0 || !packageIdentity) return false;
    bool inside = false;
    for (auto current = identityOf(folder); current && !inside;) {
        inside = *current == *packageIdentity;
        const int parent = ::openat(folder, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(folder);
        folder = parent;
        const auto above = folder < 0 ? std::nullopt : identityOf(folder);
        // The root is its own parent.
        current = above == current ? std::nullopt : above;
    }
    if (folder >= 0) ::close(folder);
    return inside;
}

} // namespace

std::string proposedExportFileName(const std::optional<fs::path>& projectPath)
{
    if (projectPath) {
        auto name = projectPath->filename();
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
    if (type != fs::file_type::regular && type != fs::file_type::not_found && type != fs::file_type::none)
        return ExportTargetRefusal { ExportTargetRefusal::Kind::notAFile,
            output.string() + " is not a plain file; the wallpaper replaces only a file." };
    if (package && isInside(target, *package))
        return ExportTargetRefusal { ExportTargetRefusal::Kind::insidePackage,
            "The wallpaper cannot be written inside the project it is made from, " + package->string() + "." };
    return target;
}

} // namespace tl
