/*
 * Tracks whether the open project's content matches what its place holds. Each place, either a
 * package path or the generation of an unsaved project, maps to the content version it is known to
 * hold, and the dirty flag compares that version with the current one. noteDirtyFlagWrite turns a
 * true flag into a fresh version and a false one into a record that the place holds the current
 * version. The file queries also look at the batch snapshot and any undo snapshots still alive.
 */
#include "app/state/AppState.h"

#include "app/package/ProjectPackage.h"

#include <algorithm>

namespace tl {

AppState::Place AppState::place() const
{
    // An unsaved project is keyed by its generation, so each generation has its own kept-version
    // entry.
    if (const auto& path = currentProjectPath.get()) return *path;
    return projectGeneration_;
}

void AppState::noteDirtyFlagWrite()
{
    // Skipped while refreshDirtyFlag writes the flag: that write is derived, and it must not mint
    // a version or claim that the place holds this one.
    if (refreshingDirtyFlag_) return;
    if (isDirty.get()) {
        // Versions come from a counter that only grows (last 7 gives 8), so a version that was
        // undone and then replaced by new edits is never reused.
        contentVersion_ = ++lastContentVersion_;
    } else {
        keptVersions_[place()] = contentVersion_;
    }
}

void AppState::refreshDirtyFlag()
{
    const auto kept = keptVersions_.find(place());
    refreshingDirtyFlag_ = true;
    // A place with no kept entry counts as dirty.
    isDirty = kept == keptVersions_.end() || kept->second != contentVersion_;
    refreshingDirtyFlag_ = false;
}

void AppState::recordSavedState(const std::filesystem::path& package, std::uint64_t version, std::string record)
{
    keptVersions_[package] = version;
    packageStates_[package] = { version, std::move(record) };
    refreshDirtyFlag();
}

std::optional<std::string> AppState::knownRecord(const std::filesystem::path& package) const
{
    const auto known = packageStates_.find(package);
    if (known == packageStates_.end()) return std::nullopt;
    return known->second.record;
}

std::set<std::string> AppState::fileNamesInUse() const
{
    std::set<std::string> names;
    addFrameFileNames(images.get(), names);
    if (batchSnapshot_) addFrameFileNames(batchSnapshot_->images, names);
    // Snapshots of dropped undo steps fail to lock and are skipped, so their files no longer
    // count.
    for (const auto& held : undoSnapshots_) {
        if (const auto snapshot = held.lock()) addFrameFileNames(snapshot->images, names);
    }
    return names;
}

bool AppState::showsFilesIn(const std::filesystem::path& folder) const
{
    const auto inFolder = [&](const std::vector<WallpaperImage>& frames) {
        return std::ranges::any_of(frames, [&](const WallpaperImage& frame) {
            return frame.sourcePath && std::filesystem::path(*frame.sourcePath).parent_path() == folder;
        });
    };
    if (inFolder(images.get()) || (batchSnapshot_ && inFolder(batchSnapshot_->images))) return true;
    return std::ranges::any_of(undoSnapshots_, [&](const auto& held) {
        const auto snapshot = held.lock();
        return snapshot && inFolder(snapshot->images);
    });
}

} // namespace tl
