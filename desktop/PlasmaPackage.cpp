/*
 * Writes a Plasma wallpaper package with a metadata.json and one light and one dark PNG, staged in
 * a StagedWallpaperFolder and committed only after every file is written. An appearance layout
 * gives the two images directly; a solar or clock layout is reduced to two frames by lightAndDark,
 * and a note tells the user what Plasma will not show. Each chosen image is decoded through the
 * source and stored under a name built from its pixel size.
 */
#include "desktop/PlasmaPackage.h"

#include "desktop/MissingImage.h"
#include "desktop/StagedWallpaperFolder.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <optional>
#include <variant>

namespace tl::desktop {

namespace fs = std::filesystem;

namespace {

// Image indices into the wallpaper source, not frame positions.
struct LightAndDark {
    std::size_t light;
    std::size_t dark;
};

// The frames whose light the record says is the day's brightest and darkest: the sun highest and
// lowest, or for clock times the frames nearest noon and midnight.
std::optional<LightAndDark> lightAndDark(const WallpaperLayout& layout)
{
    // Pairs of a light score and an image index; higher scores stand for brighter frames.
    std::vector<std::pair<double, std::size_t>> byLight;
    if (const auto* solar = std::get_if<SolarSchedule>(&layout))
        for (const SolarFrame& frame : solar->frames)
            byLight.emplace_back(frame.sun.altitudeDegrees, frame.imageIndex);
    if (const auto* timed = std::get_if<TimeOfDaySchedule>(&layout))
        for (const TimedFrame& frame : timed->frames) {
            // The day fraction is wrapped into [0, 1), and a non-finite one is treated as
            // midnight. Example: 1.25 becomes 0.25, scoring -0.25, the same as 0.75; noon scores 0
            // (lightest) and midnight -0.5 (darkest).
            const double fraction
                = std::isfinite(frame.dayFraction) ? frame.dayFraction - std::floor(frame.dayFraction) : 0;
            byLight.emplace_back(-std::abs(fraction - 0.5), frame.imageIndex);
        }
    if (byLight.empty()) return std::nullopt;
    // Pairs compare by score, then by image index, so among equal scores the darkest takes the
    // lowest index and the lightest the highest.
    const auto [darkest, lightest] = std::minmax_element(byLight.begin(), byLight.end());
    // Given in the struct's order: light first, then dark.
    return LightAndDark { lightest->second, darkest->second };
}

Result<fs::path, DesktopError> writeSizedImage(
    const WallpaperSource& source, std::size_t index, const StagedWallpaperFolder& package, const fs::path& folder)
{
    // missingImage reports the index counted from one.
    if (index >= source.wallpaper.imageCount) return missingImage(index);
    auto pixels = source.pixels(index);
    if (!pixels) return pixels.error();
    std::error_code error;
    // A folder that cannot be made shows up as a failed write below.
    fs::create_directories(package.stagedPath(folder), error);
    // Plasma picks among a package's images by the size in their names.
    const fs::path file
        = folder / (std::to_string(pixels.value().cols) + "x" + std::to_string(pixels.value().rows) + ".png");
    // Written at the staged path, but the final path is returned, since that is where the file
    // will be once the folder is committed.
    if (auto written = writeFullQualityImage(pixels.value(), package.stagedPath(file)); !written)
        return written.error();
    return file;
}

} // namespace

fs::path userPlasmaFolder(const fs::path& dataHome, std::string_view name)
{
    return dataHome / "wallpapers" / folderName(name);
}

std::string plasmaMetadataJson(std::string_view id, std::string_view name)
{
    // The fields Plasma's own wallpaper packages carry; kpackagetool fails on a package without authors.
    const nlohmann::json metadata = { { "KPackageStructure", "Wallpaper/Images" },
        { "KPlugin",
            { { "Authors", nlohmann::json::array({ { { "Name", "Tidelumine" } } }) }, { "Id", std::string(id) },
                { "Name", std::string(name) }, { "Description", "A dynamic wallpaper's light and dark pictures" } } } };
    // A name that is not valid UTF-8 (a file name may be anything) is written with replacement characters.
    return metadata.dump(4, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

Result<PlasmaWallpaper, DesktopError> writePlasmaPackage(
    const WallpaperSource& source, const fs::path& packageFolder, const DesktopProgress& progress)
{
    const WallpaperLayout& layout = source.wallpaper.layout;
    // A layout that is still empty gives neither times nor a light and dark pair, so there is
    // nothing to reduce to two pictures.
    if (std::holds_alternative<std::monostate>(layout))
        return DesktopError { DesktopError::Kind::noLayout,
            "This wallpaper says neither when to show its images nor which is light or dark." };

    PlasmaWallpaper result;
    LightAndDark pair {};
    // An appearance pair is used as it is and needs no note.
    if (const auto* appearance = std::get_if<AppearancePair>(&layout)) {
        pair = { appearance->lightImageIndex, appearance->darkImageIndex };
    } else {
        const auto chosen = lightAndDark(layout);
        if (!chosen) return DesktopError { DesktopError::Kind::noLayout, "This wallpaper lists no images to show." };
        pair = *chosen;
        result.notes.push_back("Plasma shows one light and one dark picture, not one that follows the sun through the "
                               "day: its light picture is "
            + source.imageName(pair.light) + ", taken with the sun highest, and its dark picture "
            + source.imageName(pair.dark) + ", with the sun lowest.");
    }

    auto folder = StagedWallpaperFolder::begin(packageFolder);
    if (!folder) return folder.error();
    result.package = folder.value().folder();
    const fs::path metadata = result.package / "metadata.json";
    // The package's folder name doubles as its plugin Id.
    if (auto written = writeTextFile(
            folder.value().stagedPath(metadata), plasmaMetadataJson(result.package.filename().string(), source.name));
        !written)
        return folder.value().named(written.error());
    result.written.push_back(metadata);
    // The light picture goes to contents/images and the dark one to contents/images_dark.
    for (const auto& [index, subfolder] :
        { std::pair { pair.light, "images" }, std::pair { pair.dark, "images_dark" } }) {
        auto file = writeSizedImage(source, index, folder.value(), result.package / "contents" / subfolder);
        if (!file) return folder.value().named(file.error());
        result.written.push_back(file.value());
        // Reported after each picture: (1, 2) once the light one is written, (2, 2) after the
        // dark, since `written` already holds the metadata.
        if (progress) progress(result.written.size() - 1, 2);
    }
    // Nothing is committed unless all three files were written.
    if (auto committed = folder.value().commit(); !committed) return committed.error();
    return result;
}

} // namespace tl::desktop
