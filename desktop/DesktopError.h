#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace tl::desktop {

// Why a desktop wallpaper could not be written or set; `text` is what the user is told.
struct DesktopError {
    enum class Kind {
        noLayout, // the wallpaper says nothing about when to show which image
        badImage, // an image index outside the wallpaper, or pixels that could not be had
        fileSystem, // a folder or file could not be written
        settings, // the desktop refused the new setting
        failed, // the work threw: out of memory, for example
    };
    Kind kind = Kind::fileSystem;
    std::string text;

    friend bool operator==(const DesktopError&, const DesktopError&) = default;
};

// A file or folder that could not be written, named with the system's reason.
inline DesktopError writeFailure(const std::filesystem::path& path, const std::error_code& cause)
{
    return { DesktopError::Kind::fileSystem, "Could not write \"" + path.string() + "\": " + cause.message() + "." };
}

} // namespace tl::desktop
