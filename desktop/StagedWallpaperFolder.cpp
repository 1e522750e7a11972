/*
 * Builds a wallpaper folder in a hidden staging folder beside its place and then swaps it in.
 * begin chooses the place, makes the staging folder and marks it as this program's; callers write
 * into the paths stagedPath gives; commit renames the staging folder into place, or exchanges it
 * with an earlier wallpaper of this program. The earlier folder then lives in a
 * ReplacedWallpaperFolder, which removes it when destroyed or restores it through putBack. The
 * mark file is what tells this program's folders apart, both here and when sweepLeftoverStaging
 * removes what interrupted installs left.
 */
#include "desktop/StagedWallpaperFolder.h"

#include "desktop/WallpaperSource.h"
#include "platform/FileReplacement.h"
#include "platform/HiddenNames.h"
#include "platform/UserFolders.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace tl::desktop {

namespace fs = std::filesystem;

namespace {

// Swaps `folder`, which must still be an earlier wallpaper of this program, with `other` in one
// step; the system's reason when it cannot.
std::error_code exchangeOwnFolder(const fs::path& folder, const fs::path& other)
{
    // Anything without the mark is refused with file_exists, so only a folder this program made is
    // ever swapped out.
    if (!isOwnWallpaperFolder(folder)) return std::make_error_code(std::errc::file_exists);
    // RENAME_EXCHANGE swaps both entries in one step, so the place is never empty or half-written.
    if (::renameat2(AT_FDCWD, other.c_str(), AT_FDCWD, folder.c_str(), RENAME_EXCHANGE) == 0) return {};
    return { errno, std::generic_category() };
}

} // namespace

bool isOwnWallpaperFolder(const fs::path& folder)
{
    std::error_code error;
    // symlink_status makes a link to a directory not count as one.
    return fs::is_directory(fs::symlink_status(folder, error))
        && fs::exists(folder / hidden_names::stagedWallpaperMark, error);
}

void sweepLeftoverStaging(const fs::path& parent)
{
    std::error_code error;
    std::vector<fs::path> leftovers;
    // Iteration stops at the first error; matches are gathered first so the folder is not changed
    // while it is read.
    for (fs::directory_iterator it(parent, error), end; !error && it != end; it.increment(error))
        if (isReplacementTemporaryName(it->path().filename().string()) && isOwnWallpaperFolder(it->path()))
            leftovers.push_back(it->path());
    for (const fs::path& leftover : leftovers)
        removeTreeQuietly(leftover);
}

Result<StagedWallpaperFolder, DesktopError> StagedWallpaperFolder::begin(const fs::path& wanted)
{
    // An absolute, normal path lets stagedPath and named compare paths as text.
    const fs::path place = fs::absolute(wanted).lexically_normal();
    std::error_code error;
    // A file, link or unmarked folder at the place is left alone and another name is used; an
    // earlier wallpaper of this program is replaced in place.
    const bool taken = fs::exists(fs::symlink_status(place, error)) && !isOwnWallpaperFolder(place);
    // The staging path stays empty until mkdir succeeds, so a failed begin makes the destructor
    // remove nothing.
    StagedWallpaperFolder staged(taken ? unusedPath(place) : place, fs::path());
    fs::create_directories(staged.m_folder.parent_path(), error);
    const fs::path staging = temporaryPathBeside(staged.m_folder);
    // The staging name is new, so one that is there already is not this install's to use.
    if (!error && ::mkdir(staging.c_str(), 0777) != 0) error = { errno, std::generic_category() };
    if (error) return writeFailure(staged.m_folder, error);
    staged.m_staging = staging;
    // The mark travels with the folder into place, so a later install may replace it and a
    // leftover one can be swept.
    if (auto marked = writeTextFile(staging / hidden_names::stagedWallpaperMark, ""); !marked) return marked.error();
    return staged;
}

StagedWallpaperFolder::StagedWallpaperFolder(fs::path folder, fs::path staging)
    : m_folder(std::move(folder))
    , m_staging(std::move(staging))
{
}

StagedWallpaperFolder::StagedWallpaperFolder(StagedWallpaperFolder&& other) noexcept
    : m_folder(std::move(other.m_folder))
    , m_staging(std::exchange(other.m_staging, fs::path()))
{
}

StagedWallpaperFolder::~StagedWallpaperFolder()
{
    std::error_code error;
    if (!m_staging.empty()) fs::remove_all(m_staging, error);
}

fs::path StagedWallpaperFolder::stagedPath(const fs::path& file) const
{
    // /a/w/img/1.png under folder /a/w maps to <staging>/img/1.png.
    return m_staging / file.lexically_relative(m_folder);
}

DesktopError StagedWallpaperFolder::named(DesktopError error) const
{
    const std::string staging = m_staging.string();
    const std::string folder = m_folder.string();
    // The search resumes past the inserted folder path, so the replacement text is not searched
    // again.
    for (auto at = error.text.find(staging); !staging.empty() && at != std::string::npos;
         at = error.text.find(staging, at + folder.size()))
        error.text.replace(at, staging.size(), folder);
    return error;
}

Result<ReplacedWallpaperFolder, DesktopError> StagedWallpaperFolder::commit()
{
    std::error_code error;
    // Nothing is at the place, so a plain rename does, and no earlier folder needs keeping.
    if (!fs::exists(fs::symlink_status(m_folder, error))) {
        fs::rename(m_staging, m_folder, error);
        if (error) return writeFailure(m_folder, error);
        // Cleared so the destructor does not try to remove the moved folder.
        m_staging.clear();
        return ReplacedWallpaperFolder();
    }
    // Only an earlier wallpaper of this program is ever here; the exchange leaves it in the staging
    // folder's place, where it is kept aside.
    if (const auto failed = exchangeOwnFolder(m_folder, m_staging)) return writeFailure(m_folder, failed);
    // m_staging now names the earlier wallpaper; it passes to the result and is cleared here so
    // this object does not delete it.
    return ReplacedWallpaperFolder(m_folder, std::exchange(m_staging, fs::path()));
}

ReplacedWallpaperFolder::ReplacedWallpaperFolder(fs::path folder, fs::path aside)
    : m_folder(std::move(folder))
    , m_aside(std::move(aside))
{
}

ReplacedWallpaperFolder::ReplacedWallpaperFolder(ReplacedWallpaperFolder&& other) noexcept
    : m_folder(std::move(other.m_folder))
    , m_aside(std::exchange(other.m_aside, fs::path()))
{
}

ReplacedWallpaperFolder& ReplacedWallpaperFolder::operator=(ReplacedWallpaperFolder&& other) noexcept
{
    if (this != &other) {
        // The aside folder this object held is dropped before it takes over the other one's.
        if (!m_aside.empty()) removeTreeQuietly(m_aside);
        m_folder = std::move(other.m_folder);
        m_aside = std::exchange(other.m_aside, fs::path());
    }
    return *this;
}

ReplacedWallpaperFolder::~ReplacedWallpaperFolder()
{
    // Destruction keeps the new wallpaper and discards the earlier one.
    if (!m_aside.empty()) removeTreeQuietly(m_aside);
}

Result<void, DesktopError> ReplacedWallpaperFolder::putBack()
{
    if (m_aside.empty()) return {};
    const fs::path aside = std::exchange(m_aside, fs::path());
    // m_aside is already cleared, so if the exchange fails the earlier folder stays where it is
    // instead of being removed; on success aside holds the new folder, which is removed.
    if (const auto failed = exchangeOwnFolder(m_folder, aside)) return writeFailure(m_folder, failed);
    removeTreeQuietly(aside);
    return {};
}

} // namespace tl::desktop
