#pragma once

#include "app/package/ProjectPackage.h"
#include "app/package/ReplacementCalls.h"
#include "platform/Result.h"

#include <cstddef>

namespace tl {

// What a package write did: the leading frames that are in place (all of them, or none after a
// failure, which removes what it created), and how it ended.
struct PackageWriteOutcome {
    std::size_t placedFrames = 0;
    Result<void, PackageError> result;
};

// What a write to a new place may replace there: only a package (a folder holding a record), or
// any folder, when the user said so.
enum class FolderReplacing { onlyPackages, anyFolder };

// Writes the package folder: each frame's file into "images" (copied through a temporary file with
// checked writes, never removing a source), then "project.json". The open project's package is
// written in place under its lock, so a failure leaves it readable, and then loses the frame files
// this program wrote there and no longer keeps, unless another instance has the package open; any other is built beside
// the target and renamed into place last, so a failure or a kill leaves the old state; it replaces what `replacing`
// allows, never a package another window has open, and makes no folder but the package. A failure removes the files
// and folders the write created. A replacement a killed writer left halfway in the target's folder is completed first.
// Blocking; safe on any thread.
PackageWriteOutcome writePackage(const PackageContents& contents,
    FolderReplacing replacing = FolderReplacing::onlyPackages,
    const ReplacementCalls& fileSystem = systemReplacementCalls());

} // namespace tl
