#pragma once

#include "platform/Result.h"

#include <filesystem>
#include <optional>
#include <string>

namespace tl {

// The file name the save panel proposes: the project's name with ".heic", else
// "dynamic-wallpaper.heic".
std::string proposedExportFileName(const std::optional<std::filesystem::path>& projectPath);

// Why an export may not write where it was asked to, and the text that says so.
struct ExportTargetRefusal {
    enum class Kind { notAFile, insidePackage } kind;
    std::string text;
};

// The file an export to `output` replaces: `output` itself, or the file a link there leads to (the
// link stays, as file managers keep it). Refused, with the reason, when that is not a plain file
// (a folder, a device, a pipe, a link leading nowhere) or lies inside `package`, the project the
// wallpaper is made from.
Result<std::filesystem::path, ExportTargetRefusal> exportTarget(
    const std::filesystem::path& output, const std::optional<std::filesystem::path>& package);

} // namespace tl
