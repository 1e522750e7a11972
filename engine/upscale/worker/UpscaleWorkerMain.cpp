// tidelumine-upscale --model FILE: the upscaler's worker program. The window, the command line and
// the export sheet's estimate start it with the environment its OpenMP threads need and talk to it
// over descriptor 3 (see WorkerChannel); it holds the network built for this processor for as long
// as they keep the channel open.
#include "engine/upscale/CoreMLUpscaleTool.h"
#include "engine/upscale/TileTimeProbe.h"
#include "engine/upscale/WorkerChannel.h"
#include "platform/ImageDecoding.h"

#include <omp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

using namespace tl;

double seconds(std::chrono::nanoseconds time)
{
    return std::chrono::duration<double>(time).count();
}

double processorSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto of = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return of(usage.ru_utime) + of(usage.ru_stime);
}

// Into a new file the starter named and removes unless it is whole.
Result<void, UpscaleError> upscaleFile(
    const CoreMLUpscaleTool& tool, const std::string& input, const std::string& staging, WorkerChannel& channel)
{
    const cv::Mat image = decodeImageFile(input);
    if (image.empty()) return UpscaleError::imageLoad(input);
    const auto upscaled = tool.upscaleTiled(image, {}, [&channel](int done, int total) {
        // A starter that has gone (ended without killing this worker) wants no more tiles.
        if (!channel.send("tile " + std::to_string(done) + " " + std::to_string(total))) std::_Exit(1);
    });
    if (!upscaled) return upscaled.error();
    if (writeNewPngFile(upscaled.value(), staging)) return UpscaleError::of(UpscaleError::Kind::outputWriteFailed);
    return {};
}

std::string report(const RealESRGAN512& model)
{
    const auto statistics = model.statistics();
    const char* wait = std::getenv("OMP_WAIT_POLICY");
    char figures[256];
    std::snprintf(figures, sizeof figures,
        " threads=%d wait=%s passes=%llu forward_s=%.4f primitive_s=%.4f cpu_s=%.3f flops_per_tile=%.4g",
        omp_get_max_threads(), wait ? wait : "-", static_cast<unsigned long long>(statistics.passes),
        seconds(statistics.forwardTime), seconds(statistics.primitiveTime), processorSeconds(), model.flopsPerTile());
    const auto& kernels = model.kernels();
    return "report isa=" + kernels.isa + " precision=" + kernels.precisionName() + " layout=" + kernels.layoutName()
        + figures;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || std::strcmp(argv[1], "--model") != 0) {
        std::fprintf(stderr, "usage: %s --model FILE (started by Tidelumine, not by hand)\n", argv[0]);
        return 2;
    }
    WorkerChannel channel(upscaleWorkerDescriptor);
    const std::filesystem::path modelFile = argv[2];
    const auto model = RealESRGAN512::load(modelFile);
    if (!model) {
        channel.send(errorLine(model.error()));
        return 1;
    }
    const auto& kernels = model.value()->kernels();
    if (!channel.send("ready " + kernels.isa + " " + kernels.precisionName() + " " + kernels.layoutName())) return 1;
    const CoreMLUpscaleTool tool(model.value());
    while (const auto request = channel.receive()) {
        if (*request == "upscale") {
            const auto input = channel.receive();
            const auto staging = channel.receive();
            if (!input || !staging) return 1;
            const auto result = upscaleFile(tool, *input, *staging, channel);
            channel.send(result ? std::string("done") : errorLine(result.error()));
        } else if (*request == "probe") {
            const auto probed = probeSecondsPerTile(modelFile);
            channel.send(probed ? "probe " + std::to_string(*probed) : std::string("probe none"));
        } else if (*request == "report") {
            channel.send(report(*model.value()));
        } else {
            return 2;
        }
    }
    return 0;
}
