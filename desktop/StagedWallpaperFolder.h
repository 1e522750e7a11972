#pragma once

#include "desktop/DesktopError.h"
#include "platform/Result.h"

#include <filesystem>

namespace tl::desktop {

// Whether `folder` is a folder (not a link) carrying this program's owner mark.
bool isOwnWallpaperFolder(const std::filesystem::path& folder);

// Removes the staging folders (and earlier folders kept aside) that a killed install left in
// `parent`: hidden temporaries that carry this program's owner mark. Only while no other install
// can be writing there, under the desktop work lock.
void sweepLeftoverStaging(const std::filesystem::path& parent);

// The earlier wallpaper folder a commit swapped out, kept aside under a hidden name beside its place
// until the new one is known to be taken: removed when this goes, unless put back first.
class ReplacedWallpaperFolder {
public:
    ReplacedWallpaperFolder() = default; // nothing was replaced
    ReplacedWallpaperFolder(std::filesystem::path folder, std::filesystem::path aside);
    ReplacedWallpaperFolder(ReplacedWallpaperFolder&& other) noexcept;
    ReplacedWallpaperFolder& operator=(ReplacedWallpaperFolder&& other) noexcept;
    ~ReplacedWallpaperFolder();

    bool empty() const { return m_aside.empty(); }
    // Swaps the earlier folder back into its place and removes the one that replaced it. One that
    // cannot be swapped back stays where it was put aside rather than being removed.
    Result<void, DesktopError> putBack();

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_aside;
};

// A wallpaper folder built beside its place and swapped in whole once every file is written, so a
// failed install leaves the wallpaper that was there whole and still shown. The place is `wanted`
// when nothing is there or a folder this program wrote (carrying its owner mark), else a free name
// beside it: nothing this program did not write is ever replaced. Files are written into
// `staging()` but name each other by their place in `folder()`, where they will be read.
class StagedWallpaperFolder {
public:
    static Result<StagedWallpaperFolder, DesktopError> begin(const std::filesystem::path& wanted);

    StagedWallpaperFolder(StagedWallpaperFolder&& other) noexcept;
    StagedWallpaperFolder& operator=(StagedWallpaperFolder&&) = delete;
    ~StagedWallpaperFolder(); // an uncommitted staging folder is removed

    const std::filesystem::path& folder() const { return m_folder; }
    const std::filesystem::path& staging() const { return m_staging; }
    // Where `file` (a path inside `folder()`) is written now.
    std::filesystem::path stagedPath(const std::filesystem::path& file) const;

    // The error of a write into the staging folder, naming the place the user knows instead.
    DesktopError named(DesktopError error) const;

    // Puts the staged folder in place; the one it replaced is kept aside by what is returned.
    Result<ReplacedWallpaperFolder, DesktopError> commit();

private:
    StagedWallpaperFolder(std::filesystem::path folder, std::filesystem::path staging);

    std::filesystem::path m_folder;
    std::filesystem::path m_staging;
};

} // namespace tl::desktop
