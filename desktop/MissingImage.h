#pragma once

#include "desktop/DesktopError.h"

#include <cstddef>
#include <string>

namespace tl::desktop {

// An image index the wallpaper does not have; the user counts images from one.
inline DesktopError missingImage(std::size_t imageIndex)
{
    return { DesktopError::Kind::badImage, "The wallpaper has no image " + std::to_string(imageIndex + 1) + "." };
}

} // namespace tl::desktop
