#pragma once

#include "engine/preprocess/ImageUpscalingTool.h"
#include "engine/preprocess/UpscaleError.h"
#include "engine/upscale/WorkerChannel.h"
#include "platform/Result.h"

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace tl {

// One running upscaler worker program (see WorkerChannel), which holds the network built for this
// processor and runs one request at a time. A stop given to a request kills it at once; a worker
// that ends any other way (killed, out of memory) makes the request fail with how it ended.
// Destroying it kills the worker.
class UpscaleWorker {
public:
    struct Launch {
        std::filesystem::path program;
        std::filesystem::path model;
        std::vector<std::string> environment; // the worker's whole environment
    };

    // The shipped model, the worker found beside this program, and this environment made fit for it.
    static Launch forShippedModel(const std::filesystem::path& model);

    // Started, with its network built: workerMissing when the program is not there, the worker's own
    // error (modelLoadFailed) when it could not build it.
    static Result<std::unique_ptr<UpscaleWorker>, UpscaleError> start(const Launch& launch);
    ~UpscaleWorker();
    UpscaleWorker(const UpscaleWorker&) = delete;
    UpscaleWorker& operator=(const UpscaleWorker&) = delete;

    // Upscales `input` four times into the new file `staging`, which it may leave half-written on failure.
    Result<void, UpscaleError> upscale(const std::filesystem::path& input, const std::filesystem::path& staging,
        const std::stop_token& stop, const ImageUpscalingTool::TileProgress& tileDone);
    // The seconds a 512x512 tile takes with the network as built, from a quarter-tile pass; none when
    // it cannot tell.
    std::optional<double> probeSecondsPerTile(const std::stop_token& stop);
    // The worker's figures as "key=value" words (kernels, threads, passes, times); none when it has ended.
    std::optional<std::string> report();

    // False once the worker has ended; a later request needs another.
    bool running() const { return !ended_; }
    // "AVX2 f32 nChw8c": what the network was built for, as the worker said when ready.
    const std::string& kernels() const { return kernels_; }
    pid_t processId() const { return process_; }

private:
    UpscaleWorker(pid_t process, int descriptor);
    // Kills the worker when `stop` is triggered while the request waits for its answer.
    std::optional<std::string> answer(const std::stop_token& stop);
    // How the worker ended, once it has: killed, by which signal, or its exit status.
    UpscaleError endedError();
    void reap(bool kill);

    pid_t process_;
    WorkerChannel channel_;
    bool ended_ = false;
    int status_ = 0;
    std::string kernels_;
};

} // namespace tl
