#pragma once

#include <optional>
#include <string_view>

namespace tl {

// The media type of the picture file the bytes start as (PNG, JPEG, WebP, GIF, TIFF, HEIF/AVIF),
// or nothing: an error page or a text answer delivered as an image is refused before anything
// is written.
std::optional<std::string_view> pictureMediaType(std::string_view bytes);
inline bool looksLikePicture(std::string_view bytes)
{
    return pictureMediaType(bytes).has_value();
}

// How a starting image is labelled when sent: its own type, PNG when it shows none.
std::string_view startingImageMediaType(std::string_view bytes);

} // namespace tl
