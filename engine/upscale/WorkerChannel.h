#pragma once

#include "engine/preprocess/UpscaleError.h"

#include <optional>
#include <string>
#include <string_view>

namespace tl {

// The upscaler's worker program and the process that started it talk over a socket of their own,
// the worker's descriptor 3, a line at a time; the worker's standard output and error stay the
// user's (oneDNN's verbose lines reach the terminal).
//
// The starter sends "upscale", then the input's path and the path to write, a line each, and is
// answered "tile DONE TOTAL" after every tile and "done" or "error KIND SCALE DETAIL" at the end;
// "probe" is answered "probe SECONDS" (or "probe none"), "report" with one line of figures. The
// worker says "ready ISA PRECISION LAYOUT" once its network is built, or "error ..." and ends.
inline constexpr int upscaleWorkerDescriptor = 3;

class WorkerChannel {
public:
    explicit WorkerChannel(int descriptor);
    ~WorkerChannel();
    WorkerChannel(const WorkerChannel&) = delete;
    WorkerChannel& operator=(const WorkerChannel&) = delete;

    // False when the other side has gone.
    bool send(std::string_view line);
    // The next line, without its newline; none once the other side has gone.
    std::optional<std::string> receive();

private:
    int descriptor_;
    std::string pending_;
};

// "error KIND SCALE DETAIL", and back; none for a line that is no error line.
std::string errorLine(const UpscaleError& error);
std::optional<UpscaleError> errorOfLine(std::string_view line);

} // namespace tl
