/*
 * Holds the helpers that desktop writers share: a pixel source that decodes one image file for
 * each request, the name the user knows an image by, a folder name cleaned from a wallpaper's
 * name, and the two writes (lossless PNG, whole text file) whose failures writeFailure turns into
 * DesktopErrors naming the file.
 */
#include "desktop/WallpaperSource.h"

#include "desktop/MissingImage.h"
#include "platform/FileReplacement.h"
#include "platform/ImageDecoding.h"
#include "platform/Text.h"

#include <memory>
#include <string_view>

namespace tl::desktop {

namespace fs = std::filesystem;

ImagePixels pixelsFromFiles(std::vector<fs::path> files)
{
    // The list is held through a shared_ptr to const, so every copy of the returned function
    // shares one list that no caller can change.
    auto shared = std::make_shared<const std::vector<fs::path>>(std::move(files));
    return [shared](std::size_t index) -> Result<cv::Mat, DesktopError> {
        // An index past the list gives the missingImage error instead of reading out of range.
        if (index >= shared->size()) return missingImage(index);
        cv::Mat pixels = decodeImageFile((*shared)[index]);
        // An empty Mat is taken as a failed decode and reported as badImage, naming the file.
        if (pixels.empty())
            return DesktopError { DesktopError::Kind::badImage,
                "Could not read the image \"" + (*shared)[index].string() + "\"." };
        return pixels;
    };
}

std::string WallpaperSource::imageName(std::size_t imageIndex) const
{
    // A name is used only when one exists for this index and is not empty; otherwise the 1-based
    // frame number is used, so index 0 reads "frame 1".
    if (imageIndex < imageNames.size() && !imageNames[imageIndex].empty()) return "\"" + imageNames[imageIndex] + "\"";
    return "frame " + std::to_string(imageIndex + 1);
}

std::string folderName(std::string_view name)
{
    std::string result;
    // Over the text validUtf8 returns, each '/', each control byte below 0x20 and DEL becomes '-'.
    for (const char c : validUtf8(name))
        result += (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '-' : c;
    // U+FFFE and U+FFFF, which XML cannot hold, so the wallpaper's files can be named in its XML.
    for (const std::string_view nonCharacter : { "\xEF\xBF\xBE", "\xEF\xBF\xBF" })
        for (auto at = result.find(nonCharacter); at != std::string::npos; at = result.find(nonCharacter, at))
            result.replace(at, nonCharacter.size(), "-");
    // Leading dots and spaces are dropped so the folder is never hidden; with the trailing spaces
    // removed below, " ..My Sky " becomes "My Sky".
    const auto first = result.find_first_not_of(". ");
    result = first == std::string::npos ? std::string() : result.substr(first);
    while (!result.empty() && result.back() == ' ')
        result.pop_back();
    // A name that this cleaning leaves empty, such as "...", falls back to a fixed name.
    return result.empty() ? std::string("Dynamic Wallpaper") : result;
}

Result<cv::Size, DesktopError> writeFullQualityImage(const cv::Mat& pixels, const fs::path& file)
{
    if (const auto error = writePngFile(pixels, file)) return writeFailure(file, error);
    return pixels.size();
}

Result<void, DesktopError> writeTextFile(const fs::path& file, std::string_view text)
{
    // Renamed over whatever is there, so a link planted at `file` is replaced, never written through.
    if (const auto error = replaceFileWithBytes(file, text)) return writeFailure(file, error);
    return {};
}

} // namespace tl::desktop
