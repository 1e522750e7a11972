/*
 * Names a picture file's media type from the bytes it begins with. Fixed leading signatures are
 * tried first, then a RIFF container whose form type is WebP, then an ISO media file whose major
 * brand is a still-picture format. The first match wins, and bytes matching none give no type.
 */
#include "generation/PictureSignature.h"

#include <array>
#include <utility>

namespace tl {
namespace {

using namespace std::string_view_literals;

// Checked in order against the start of the bytes. Each entry pairs a signature with the media
// type it implies.
constexpr std::array kLeadingSignatures {
    std::pair { "\x89PNG\r\n\x1a\n"sv, "image/png"sv },
    std::pair { "\xff\xd8\xff"sv, "image/jpeg"sv },
    std::pair { "GIF87a"sv, "image/gif"sv },
    std::pair { "GIF89a"sv, "image/gif"sv },
    std::pair { "II*\0"sv, "image/tiff"sv },
    std::pair { "MM\0*"sv, "image/tiff"sv },
};

// Brands of the ISO media file family that hold still pictures.
constexpr std::array kPictureBrands {
    std::pair { "heic"sv, "image/heic"sv },
    std::pair { "heix"sv, "image/heic"sv },
    std::pair { "hevc"sv, "image/heic"sv },
    std::pair { "heim"sv, "image/heic"sv },
    std::pair { "heis"sv, "image/heic"sv },
    std::pair { "mif1"sv, "image/heif"sv },
    std::pair { "msf1"sv, "image/heif"sv },
    std::pair { "avif"sv, "image/avif"sv },
    std::pair { "avis"sv, "image/avif"sv },
};

// At least 12 bytes are required so that offsets 8 to 11 can be read. Bytes 4 to 7 are not
// examined.
bool isWebP(std::string_view bytes)
{
    return bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP";
}

std::optional<std::string_view> containerType(std::string_view bytes)
{
    // The box type is read at offsets 4 to 7 and the brand at 8 to 11. A brand outside the table
    // gives nothing.
    if (bytes.size() < 12 || bytes.substr(4, 4) != "ftyp") return std::nullopt;
    const auto brand = bytes.substr(8, 4);
    for (const auto& [known, type] : kPictureBrands)
        if (brand == known) return type;
    return std::nullopt;
}

} // namespace

// Input shorter than a signature fails starts_with, so a short buffer gives nothing and is never
// read past its end.
std::optional<std::string_view> pictureMediaType(std::string_view bytes)
{
    for (const auto& [signature, type] : kLeadingSignatures)
        if (bytes.starts_with(signature)) return type;
    if (isWebP(bytes)) return "image/webp";
    return containerType(bytes);
}

std::string_view startingImageMediaType(std::string_view bytes)
{
    // Outgoing images the table does not recognise are still sent, labelled PNG.
    return pictureMediaType(bytes).value_or("image/png");
}

} // namespace tl
