/*
 * Writes an edited frame's bytes beside its source file under a stamped name, then, on the GUI
 * thread, points the frame at that file. writeEditedImage yields either the failure text or the
 * file with a thumbnail that may be null; applyEditedImage takes that result together with the
 * image it was written for.
 */
#include "ui/library/EditedImageSaving.h"

#include "app/package/PackageFileNames.h"
#include "app/package/Thumbnail.h"
#include "platform/ExceptionText.h"
#include "platform/FileReplacement.h"
#include "platform/Log.h"

#include <algorithm>

namespace tl::ui {

namespace fs = std::filesystem;

std::string editedImageFileName(const std::string& fileName, Date when)
{
    std::string stamp = iso8601Stamp(when);
    // Every colon in the stamp becomes a dash.
    std::ranges::replace(stamp, ':', '-');
    return packageFileName("edited_" + stamp + "_" + fileName);
}

Result<EditedImageFile, std::string> writeEditedImage(const std::string& bytes, const WallpaperImage& image, Date when)
{
    if (!image.sourcePath) {
        log("No source path for image");
        return std::string("No source path for image");
    }
    const fs::path folder = fs::path(*image.sourcePath).parent_path();
    const fs::path file = folder / editedImageFileName(image.fileName, when);
    std::error_code error;
    // The folder is created if missing; if that fails, the write is skipped and its error is
    // reported.
    fs::create_directories(folder, error);
    if (!error) error = replaceFileWithBytes(file, bytes);
    if (error) {
        log("Failed to save edited image: " + error.message());
        return "Failed to save edited image: " + error.message();
    }
    log("Saved edited image to: " + file.string());
    try {
        // Anything loadThumbnail throws is caught below, so a written file is never reported as a
        // failure.
        return EditedImageFile { file, loadThumbnail(file) };
    } catch (...) {
        // The file is written; a thumbnail that cannot be decoded leaves the frame as it is.
        log("Failed to make a picture of the edited data: " + currentExceptionText());
        return EditedImageFile { file, nullptr };
    }
}

void applyEditedImage(AppState& appState, const WallpaperImage& image, const EditedImageFile& edited)
{
    // With no thumbnail the frame is left unchanged, although the edited file stays on disk.
    if (!edited.thumbnail) {
        log("Failed to make a picture of the edited data");
        return;
    }
    const auto index = indexOfImage(appState.images.get(), image.id);
    // Looked up by id, so a frame that was moved is still found; a deleted frame makes this do
    // nothing.
    if (!index) return;
    // The whole list is copied, edited at one index and replaced as one step.
    auto images = appState.images.get();
    images[*index].sourcePath = edited.file.string();
    images[*index].thumbnail = edited.thumbnail;
    // The written file is never removed, so redoing after an undo finds it again.
    appState.replaceImages(std::move(images), std::string(editedImageUndoName), true);
    log("Updated image in timeline: " + image.fileName);
}

} // namespace tl::ui
