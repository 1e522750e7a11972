#pragma once

#include "platform/Result.h"

#include <filesystem>
#include <string_view>
#include <system_error>

namespace tl {

// What tells one kind of this program's folders apart from its other kinds and from anyone else's.
struct OwnedFolderKind {
    std::string_view namePrefix; // of the folders made with a UUID after it
    std::string_view markerName; // the marker file inside
    std::string_view markerFirstLine; // ends in a newline; the owner's process number follows
};

// A folder of this program's own, removed with the object. A marker inside, locked (flock) for as
// long as the object lives, is the record that the folder is this program's and that its owner still
// runs: the lock goes with the owner however it ends.
class OwnedTemporaryFolder {
public:
    // A new folder in `parent` named the kind's prefix and a UUID.
    static Result<OwnedTemporaryFolder, std::error_code> makeIn(
        const std::filesystem::path& parent, const OwnedFolderKind& kind);
    // Exactly `path`, made here; refused (file_exists) when something is there already, which is left
    // as it was.
    static Result<OwnedTemporaryFolder, std::error_code> claim(
        const std::filesystem::path& path, const OwnedFolderKind& kind);

    OwnedTemporaryFolder(OwnedTemporaryFolder&& other) noexcept;
    ~OwnedTemporaryFolder();

    const std::filesystem::path& path() const { return path_; }

private:
    explicit OwnedTemporaryFolder(std::filesystem::path path);
    std::error_code mark(const OwnedFolderKind& kind);

    std::filesystem::path path_;
    int marker_ = -1;
};

// Removes the folders of `kind` in `parent` whose owners have ended (killed, or stopped before they
// could remove them): only folders of this user holding the kind's marker that no owner holds.
// Folders without one are never touched, whatever their name and age.
void removeAbandonedFolders(const std::filesystem::path& parent, const OwnedFolderKind& kind);

} // namespace tl
