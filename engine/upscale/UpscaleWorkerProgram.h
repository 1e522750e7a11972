#pragma once

#include <filesystem>

namespace tl {

// The upscaler's worker program's file name; installed in the library-executables folder
// (<prefix>/libexec/tidelumine), and built into the same place below the build tree's top.
inline constexpr const char* upscaleWorkerFileName = "tidelumine-upscale";

// Where the worker is, looked for beside an installed or built program (<bin>/../libexec/tidelumine),
// then beside the build tree's data for the tests deep inside it: the first of those that is a
// file, else the first, which the missing worker's error names.
std::filesystem::path findUpscaleWorker();

} // namespace tl
