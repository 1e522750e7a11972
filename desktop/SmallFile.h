#pragma once

#include "desktop/DesktopError.h"
#include "platform/Result.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace tl::desktop {

// The files this program keeps in the user's home (its records, listings, units and entries) are
// a few hundred bytes; anything far larger was not written by it.
inline constexpr std::size_t kLargestSmallFile = 64 * 1024;

// The text of a small file anyone could have planted: opened without following a link or waiting
// on a FIFO, and read only up to `largest` bytes. None when nothing is there; an error naming the
// file when it is a link, not a regular file, larger than `largest` or unreadable.
Result<std::optional<std::string>, DesktopError> readSmallFile(
    const std::filesystem::path& file, std::size_t largest = kLargestSmallFile);

} // namespace tl::desktop
