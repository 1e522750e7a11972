/*
 * Wires the four remembered folders and the upscale timing to the defaults. The constructor
 * attaches a store-on-write handler to each folder before loading, with isLoadingDirectories held
 * true during the load so those handlers do not write back what was just read. cancelExport stops
 * the running export through its stop source and resets the export fields.
 */
#include "app/state/AppUIState.h"

#include <cmath>

namespace tl {

AppUIState::AppUIState(Defaults& defaults)
    : defaults_(defaults)
{
    for (const auto& folder : folders()) {
        folder.field->setDidSet([this, folder](const std::optional<std::filesystem::path>&) {
            if (!isLoadingDirectories.get()) storeDirectory(folder.field->get(), folder.key);
        });
    }
    loadDirectories();
    // A stored duration is used only when it is finite and positive. Its handler is attached after
    // this read, so the load does not write the value back.
    if (const auto stored = defaults_.real(upscaleSecondsPerTileKey); stored && std::isfinite(*stored) && *stored > 0)
        upscaleSecondsPerTile = *stored;
    upscaleSecondsPerTile.setDidSet([this](const std::optional<double>&) {
        if (const auto seconds = upscaleSecondsPerTile.get()) {
            defaults_.set(upscaleSecondsPerTileKey, *seconds);
        } else {
            defaults_.remove(upscaleSecondsPerTileKey);
        }
    });
}

std::vector<AppUIState::Folder> AppUIState::folders()
{
    return {
        { &lastImportDirectory, lastImportDirectoryKey },
        { &lastOpenDirectory, lastOpenDirectoryKey },
        { &lastSaveDirectory, lastSaveDirectoryKey },
        { &lastExportDirectory, lastExportDirectoryKey },
    };
}

void AppUIState::loadDirectories()
{
    isLoadingDirectories = true;
    for (const auto& folder : folders()) {
        const auto stored = defaults_.string(folder.key);
        folder.field->set(stored ? std::optional<std::filesystem::path>(*stored) : std::nullopt);
    }
    isLoadingDirectories = false;
}

void AppUIState::storeDirectory(const std::optional<std::filesystem::path>& folder, std::string_view key)
{
    if (folder) {
        defaults_.set(key, folder->string());
    } else {
        defaults_.remove(key);
    }
}

void AppUIState::cancelExport()
{
    if (exportTask.get()) {
        // The stop source is copied; copies share one stop state, so requesting a stop on the copy
        // reaches the export's token.
        auto task = *exportTask.get();
        task.request_stop();
    }
    // The fields are reset right away, without waiting for the export to notice the request.
    exportTask = std::nullopt;
    isExportingHeic = false;
    exportMessage = "Export cancelled";
    exportFrames.set({});
}

} // namespace tl
