#pragma once

#include "app/package/ImportFolder.h"
#include "cli/CommandFailure.h"
#include "platform/Result.h"

#include <filesystem>
#include <memory>

namespace tl::cli {

// A scratch folder removed with the object, for frames on their way into a package or a wallpaper.
class WorkingFolder {
public:
    // Fails, naming the temporary folder and the cause, when that folder cannot hold one.
    static Result<WorkingFolder, CommandFailure> make()
    {
        auto made = ImportFolder::make();
        if (!made) return CommandFailure { made.error().message };
        return WorkingFolder(std::move(made).value());
    }

    const std::filesystem::path& path() const { return folder_->path(); }

private:
    explicit WorkingFolder(std::unique_ptr<ImportFolder> folder)
        : folder_(std::move(folder))
    {
    }

    std::unique_ptr<ImportFolder> folder_;
};

} // namespace tl::cli
