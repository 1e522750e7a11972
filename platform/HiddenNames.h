#pragma once

#include <string>
#include <string_view>

namespace tl {

// The hidden names this program gives its own files and folders. Those made anew are the prefix,
// a UUID and a suffix, so no two runs and no user's file share one; the fixed ones each stand for
// one record of a package or a folder.
namespace hidden_names {

inline constexpr std::string_view prefix = ".tidelumine-";

// Suffixes after the UUID.
inline constexpr std::string_view temporary = ".tmp"; // written in place of a target
inline constexpr std::string_view partialExport = ".partial.heic";
inline constexpr std::string_view replacementJournal = ".replacing";
inline constexpr std::string_view replacedAside = ".replaced";

// Fixed names.
// In a package: locked (flock) by the instance writing it, so a second one says so instead of
// racing; held (shared) by every instance that has it open; the list of the frame files written.
inline constexpr std::string_view packageWriteLock = ".tidelumine.lock";
inline constexpr std::string_view packageOpenLock = ".tidelumine-open.lock";
inline constexpr std::string_view packageFrameLedger = ".tidelumine-frames";
inline constexpr std::string_view installRecord = ".tidelumine-install.json";
inline constexpr std::string_view stagedWallpaperMark = ".tidelumine-wallpaper";
inline constexpr std::string_view exportFolderMark = ".tidelumine-export";
inline constexpr std::string_view importFolderMark = ".tidelumine-import";

} // namespace hidden_names

// A new name of the prefix, a random UUID and `suffix`.
std::string newHiddenName(std::string_view suffix);
// Whether `name` is exactly the prefix, a UUID and `suffix`: a name only `newHiddenName` gives.
bool isHiddenName(std::string_view name, std::string_view suffix);
// Whether `name` starts with the prefix and a UUID; the rest is the caller's to judge.
bool startsAsHiddenName(std::string_view name);

} // namespace tl
