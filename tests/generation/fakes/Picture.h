#pragma once

#include <string>
#include <string_view>

namespace tl::testing {

// Bytes that start as a PNG file does, followed by `tail`.
inline std::string picture(std::string_view tail)
{
    return std::string("\x89PNG\r\n\x1a\n", 8) + std::string(tail);
}

} // namespace tl::testing
