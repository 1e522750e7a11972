/*
 * Writes a wallpaper as a Plasma wallpaper package: a metadata.json, plus one light and one dark
 * PNG under contents/images and contents/images_dark. A layout that names its light and dark
 * images is used as given. For a schedule, every scheduled image is decoded and the brightest and
 * darkest by mean luma are picked, with a note telling the user so. The files go into a
 * StagedWallpaperFolder but are recorded by their final paths, and the package takes its place
 * only at commit, after both images are written.
 */
#include "engine/desktop/PlasmaPackage.h"

#include "engine/desktop/MissingImage.h"
#include "engine/desktop/StagedWallpaperFolder.h"

#include <nlohmann/json.hpp>
#include <opencv2/imgproc.hpp>

#include <set>
#include <variant>

namespace tl::desktop {

namespace fs = std::filesystem;

namespace {

struct LightAndDark {
    std::size_t light;
    std::size_t dark;
};

double meanLuma(const cv::Mat& pixels)
{
    // cv::mean gives channel means in BGR order, so the Rec. 601 weights go 0.114 to blue, 0.587
    // to green and 0.299 to red, and an alpha mean is ignored; a pure red image gives 0.299 × 255
    // ≈ 76.2.
    const cv::Scalar mean = cv::mean(pixels);
    return 0.114 * mean[0] + 0.587 * mean[1] + 0.299 * mean[2];
}

std::set<std::size_t> scheduledImages(const WallpaperLayout& layout)
{
    // A set means an image that several frames show is decoded only once, and the images are
    // visited in index order.
    std::set<std::size_t> indices;
    if (const auto* solar = std::get_if<SolarSchedule>(&layout))
        for (const SolarFrame& frame : solar->frames)
            indices.insert(frame.imageIndex);
    if (const auto* timed = std::get_if<TimeOfDaySchedule>(&layout))
        for (const TimedFrame& frame : timed->frames)
            indices.insert(frame.imageIndex);
    return indices;
}

// Every scheduled image is decoded once to find the brightest and the darkest.
Result<LightAndDark, DesktopError> brightestAndDarkest(const WallpaperSource& source)
{
    std::optional<std::pair<std::size_t, double>> brightest, darkest;
    for (const std::size_t index : scheduledImages(source.wallpaper.layout)) {
        auto pixels = source.pixels(index);
        if (!pixels) return pixels.error();
        const double luma = meanLuma(pixels.value());
        // Strict comparisons keep the earlier index on ties, so when lumas are equal the lower
        // index wins for both.
        if (!brightest || luma > brightest->second) brightest = { index, luma };
        if (!darkest || luma < darkest->second) darkest = { index, luma };
    }
    // A schedule with no frames leaves both unset.
    if (!brightest) return DesktopError { DesktopError::Kind::noLayout, "This wallpaper lists no images to show." };
    return LightAndDark { brightest->first, darkest->first };
}

Result<fs::path, DesktopError> writeSizedImage(
    const WallpaperSource& source, std::size_t index, const StagedWallpaperFolder& package, const fs::path& folder)
{
    // The index is checked against the wallpaper's image count before anything is decoded.
    if (index >= source.wallpaper.imageCount) return missingImage(index);
    auto pixels = source.pixels(index);
    if (!pixels) return pixels.error();
    std::error_code error;
    // The image's subfolder is created inside the staging folder, not at its final place.
    fs::create_directories(package.stagedPath(folder), error);
    // Plasma picks among a package's images by the size in their names.
    const fs::path file
        = folder / (std::to_string(pixels.value().cols) + "x" + std::to_string(pixels.value().rows) + ".png");
    if (auto written = writeFullQualityImage(pixels.value(), package.stagedPath(file)); !written)
        return written.error();
    // The final path is returned, for example PACKAGE/contents/images/3840x2160.png for a 3840 by
    // 2160 image, while the bytes went to its staged counterpart.
    return file;
}

} // namespace

fs::path userPlasmaFolder(const fs::path& dataHome, std::string_view name)
{
    return dataHome / "wallpapers" / folderName(name);
}

std::string plasmaMetadataJson(std::string_view id, std::string_view name)
{
    const nlohmann::json metadata = { { "KPlugin", { { "Id", std::string(id) }, { "Name", std::string(name) } } } };
    // A name that is not valid UTF-8 (a file name may be anything) is written with replacement characters.
    return metadata.dump(4, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

Result<PlasmaWallpaper, DesktopError> writePlasmaPackage(
    const WallpaperSource& source, const fs::path& packageFolder, const DesktopProgress& progress)
{
    const WallpaperLayout& layout = source.wallpaper.layout;
    // A monostate layout has neither a schedule nor a light and dark pair, so there is nothing to
    // choose from.
    if (std::holds_alternative<std::monostate>(layout))
        return DesktopError { DesktopError::Kind::noLayout,
            "This wallpaper says neither when to show its images nor which is light or dark." };

    PlasmaWallpaper result;
    LightAndDark pair {};
    if (const auto* appearance = std::get_if<AppearancePair>(&layout)) {
        // An appearance pair is taken as given, without decoding; its indices are checked only
        // when the images are written.
        pair = { appearance->lightImageIndex, appearance->darkImageIndex };
    } else {
        auto chosen = brightestAndDarkest(source);
        if (!chosen) return chosen.error();
        pair = chosen.value();
        // Frame numbers are 1-based for the user: indices 0 and 5 read as frames 1 and 6.
        result.notes.push_back("Plasma shows one light and one dark picture, not one that follows the sun through the "
                               "day: its light picture is the brightest frame ("
            + std::to_string(pair.light + 1) + ") and its dark picture the darkest (" + std::to_string(pair.dark + 1)
            + ").");
    }

    // Staging begins only after the images are chosen, so a decoding failure above leaves nothing
    // on disk.
    auto folder = StagedWallpaperFolder::begin(packageFolder);
    if (!folder) return folder.error();
    // folder() may differ from packageFolder when that place holds something this program did not
    // write; the id in the metadata is the final folder's name.
    result.package = folder.value().folder();
    const fs::path metadata = result.package / "metadata.json";
    if (auto written = writeTextFile(
            folder.value().stagedPath(metadata), plasmaMetadataJson(result.package.filename().string(), source.name));
        !written)
        return written.error();
    result.written.push_back(metadata);
    // The light image is written first, then the dark; an error in either returns before commit,
    // so the staging folder's destructor removes it and any existing package stays.
    for (const auto& [index, subfolder] :
        { std::pair { pair.light, "images" }, std::pair { pair.dark, "images_dark" } }) {
        auto file = writeSizedImage(source, index, folder.value(), result.package / "contents" / subfolder);
        if (!file) return file.error();
        result.written.push_back(file.value());
        // Progress counts images only, because written already holds metadata.json: 1 of 2 after
        // the light image, 2 of 2 after the dark.
        if (progress) progress(result.written.size() - 1, 2);
    }
    // The returned ReplacedWallpaperFolder is dropped at once, so an earlier package kept aside is
    // removed here.
    if (auto committed = folder.value().commit(); !committed) return committed.error();
    return result;
}

} // namespace tl::desktop
