#include "app/package/ProjectPackage.h"

#include "app/state/AppState.h"
#include "app/package/PackageFileNames.h"
#include "app/package/ProjectPackageErrors.h"
#include "app/package/ReplacementRecovery.h"
#include "model/ProjectCoding.h"
#include "platform/Log.h"
#include "platform/OwnFile.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

namespace tl {
namespace {

// A record larger than this is not one we wrote (the largest timeline needs a few megabytes); the
// previewer and the thumbnailer refuse the same.
constexpr std::uintmax_t maximumRecordSize = 16 * 1024 * 1024;

using package_detail::isLink;
using package_detail::readRecordText;

template <class T> std::optional<T> unlessDefault(const T& value, const T& defaultValue)
{
    if (value == defaultValue) return std::nullopt;
    return value;
}

Project recordOf(const AppState::Snapshot& project, const std::vector<std::string>& names)
{
    Project record { .version = "1.0", .mode = project.mode, .images = project.images };
    for (std::size_t i = 0; i < names.size(); ++i)
        record.images[i].fileName = names[i];
    record.magicPrompt = unlessDefault(project.lastMagicPrompt, std::string());
    record.magicSize = unlessDefault(project.lastMagicSize, std::string(AppState::defaultMagicSize));
    record.magicTweenCount = unlessDefault(project.lastMagicTweenCount, AppState::defaultMagicTweenCount);
    record.magicStartingImageFileName = unlessDefault(project.lastMagicStartingImageFileName, std::string());
    return record;
}

// The frame's file in "images", if the record names one that is there.
std::optional<fs::path> frameFile(const fs::path& imagesFolder, const std::string& fileName)
{
    if (!isPlainFileName(fileName)) return std::nullopt;
    const fs::path file = imagesFolder / fileName;
    std::error_code error;
    if (!fs::is_regular_file(file, error)) return std::nullopt;
    // A link inside "images" must not lead the reader elsewhere.
    const auto resolved = fs::canonical(file, error);
    const auto folder = fs::canonical(imagesFolder, error);
    if (error || resolved.parent_path() != folder) return std::nullopt;
    return file;
}

// What stands at a frame's name that is not its picture; none when nothing does.
std::optional<std::string> whatStandsThere(const fs::path& imagesFolder, const std::string& fileName)
{
    if (!isPlainFileName(fileName) || isLink(imagesFolder)) return std::nullopt;
    const fs::path file = imagesFolder / fileName;
    std::error_code error;
    const auto type = fs::status(file, error).type();
    switch (type) {
    case fs::file_type::fifo:
        return "a pipe, not a picture file";
    case fs::file_type::block:
    case fs::file_type::character:
        return "a device, not a picture file";
    case fs::file_type::directory:
        return "a folder, not a picture file";
    case fs::file_type::socket:
        return "a socket, not a picture file";
    case fs::file_type::regular:
        return isLink(file) ? std::optional<std::string>("a link leading out of the project") : std::nullopt;
    default:
        return std::nullopt;
    }
}

} // namespace

MissingFramesText missingFramesText(const fs::path& package, const std::vector<std::string>& names)
{
    MissingFramesText text { "The following images could not be found:", {} };
    for (const auto& name : names) {
        const auto there = whatStandsThere(package / packageImagesFolderName, name);
        if (there) text.heading = "The following images could not be used:";
        text.lines.push_back(escapedForDisplay(name) + (there ? " (" + *there + ")" : ""));
    }
    return text;
}

bool isPackageFolder(const fs::path& folder)
{
    std::error_code error;
    return fs::is_directory(fs::symlink_status(folder, error))
        && fs::is_regular_file(fs::symlink_status(folder / projectRecordName, error));
}

namespace package_detail {

// Only a regular file is read: a FIFO or a device behind the name would block the reader or never
// end, and a link would lead it out of the package.
Result<std::string, PackageError> readRecordText(const fs::path& file)
{
    auto text = readOwnFile(file, maximumRecordSize);
    if (!text) return PackageError { text.error().text };
    return std::move(text).value();
}

} // namespace package_detail

Result<PackageContents, PackageError> packageContents(const fs::path& package, const AppState& state)
{
    return packageContents(package, state.makeSnapshot());
}

Result<PackageContents, PackageError> packageContents(const fs::path& package, const AppState::Snapshot& project)
{
    const auto& images = project.images;
    const auto& current = project.currentProjectPath;
    std::error_code error;
    const bool inPlace = current && isSameFile(*current, package) && fs::is_directory(package, error);
    // Files already in the package's own "images" keep their names; a linked one is replaced anyway,
    // and any other package is built anew.
    const fs::path imagesFolder = package / packageImagesFolderName;
    const auto names = planPackageFileNames(images, inPlace && !isLink(imagesFolder) ? imagesFolder : fs::path());
    const auto encoded = encodeProjectFile(recordOf(project, names));
    if (!encoded) return PackageError { encoded.error().message };

    PackageContents contents { .package = package,
        .frames = {},
        .record = encoded.value(),
        .inPlace = inPlace,
        .keptFileNames = { names.begin(), names.end() },
        .expectedRecord = {},
        .openLock = {} };
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (const auto& source = images[i].sourcePath) {
            contents.frames.push_back({ .id = images[i].id, .fileName = names[i], .source = *source });
        }
    }
    return contents;
}

void addFrameFileNames(const std::vector<WallpaperImage>& frames, std::set<std::string>& names)
{
    for (const auto& frame : frames) {
        names.insert(frame.fileName);
        if (frame.sourcePath) names.insert(fs::path(*frame.sourcePath).filename().string());
    }
}

bool placeFrames(AppState& state, const PackageContents& contents, std::size_t count)
{
    if (count == 0) return true;
    bool allPlaced = true;
    state.images.mutate([&](std::vector<WallpaperImage>& frames) { allPlaced = placeFrames(frames, contents, count); });
    return allPlaced;
}

bool placeFrames(std::vector<WallpaperImage>& frames, const PackageContents& contents, std::size_t count)
{
    const fs::path imagesFolder = contents.package / packageImagesFolderName;
    bool allPlaced = true;
    for (std::size_t i = 0; i < count && i < contents.frames.size(); ++i) {
        const auto& placed = contents.frames[i];
        // A frame deleted while its file was copied has nothing left to point.
        const auto index = indexOfImage(frames, placed.id);
        if (!index) continue;
        // A frame given another file meanwhile (an applied edit) keeps it.
        if (frames[*index].sourcePath != placed.source.string()) {
            allPlaced = false;
            continue;
        }
        frames[*index].fileName = placed.fileName;
        frames[*index].sourcePath = (imagesFolder / placed.fileName).string();
    }
    return allPlaced;
}

Result<OpenedPackage, PackageError> readPackage(const fs::path& package, const ReplacementCalls& fileSystem)
{
    recoverInterruptedReplacements(package.parent_path(), fileSystem);
    auto text = readRecordText(package / projectRecordName);
    if (!text) return text.error();
    auto decoded = decodeProjectFile(text.value());
    if (!decoded) return PackageError { decoded.error().message };

    OpenedPackage opened {
        .project = std::move(decoded).value(), .record = std::move(text).value(), .missingFileNames = {}
    };
    const fs::path imagesFolder = package / packageImagesFolderName;
    // A linked "images" leads out of the package: it counts as no folder, its frames as missing.
    const bool imagesInPackage = !isLink(imagesFolder);
    for (auto& image : opened.project.images) {
        const auto file = imagesInPackage ? frameFile(imagesFolder, image.fileName) : std::nullopt;
        if (!file) {
            log("ERROR: Image file not found: " + escapedForDisplay(imagesFolder.string() + "/" + image.fileName));
            opened.missingFileNames.push_back(image.fileName);
            continue;
        }
        image.sourcePath = file->string();
    }
    return opened;
}

} // namespace tl
