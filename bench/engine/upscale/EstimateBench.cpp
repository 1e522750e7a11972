// Prints the probe's tile time against the real one in a few fresh processes; then, for a few
// upscale plans run through the real frame preprocessor and upscaler, the export sheet's estimate
// against the time the run took, and how soon a stop ends a pass.
//
//   upscale_estimate_bench [--model file.onnx] [--starts N] [--starts-only] [--busy N]
//
// --busy N runs only fresh starts, quiet and beside N busy loops, each with the upscaler's own
// settings and with OpenMP's threads made to spin (OMP_WAIT_POLICY=active), and prints the wall and
// processor time of each.
// Each fresh start is a process of its own, as the app is when the sheet first opens: it probes in a
// worker,
// then runs a real pass of six tiles (1024x576). The plans' estimate is printed twice: with the
// probe's tile time (what the sheet says before the first export) and with the tile time the
// previous plan's run measured (what it says after an export).
#include "bench/engine/upscale/FreshStart.h"
#include "bench/engine/upscale/QualityTable.h"
#include "engine/preprocess/HeicPreprocessor.h"
#include "engine/upscale/ModelLocation.h"
#include "engine/upscale/UpscaleEstimate.h"
#include "engine/upscale/WorkerUpscaleTool.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

namespace {

using namespace tl;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double loadAverage()
{
    std::ifstream file("/proc/loadavg");
    double load = -1;
    file >> load;
    return load;
}

struct Plan {
    cv::Size frame;
    int frames;
    std::optional<PixelSize> canvas;
    const char* name;
};

// Runs one plan as an export would prepare its key frames; returns the seconds it took.
std::optional<double> runPlan(const Plan& plan, const std::shared_ptr<WorkerUpscaleTool>& tool, const fs::path& folder)
{
    std::vector<WallpaperImage> images;
    for (int index = 0; index < plan.frames; ++index) {
        const fs::path file = folder / ("frame" + std::to_string(index) + ".png");
        cv::imwrite(file.string(), bench::photographOfSize(plan.frame));
        WallpaperImage image { Uuid::random(), file.filename().string() };
        image.sourcePath = file.string();
        images.push_back(image);
    }
    const HeicPreprocessor preprocessor(
        { plan.canvas, HeicUpscaleStrategy::autoScale, false, tool, folder / "work", false });
    const auto start = Clock::now();
    const auto session = preprocessor.preprocess(images);
    const double seconds = secondsSince(start);
    fs::remove_all(folder / "work");
    if (!session) {
        std::printf("%s: %s\n", plan.name, session.error().description().c_str());
        return std::nullopt;
    }
    return seconds;
}

// Stops a pass over a 1024x576 picture (six tiles) after `after` and prints how long it took to end.
void benchCancel(const std::shared_ptr<WorkerUpscaleTool>& tool, const fs::path& folder, double after)
{
    const fs::path input = folder / "cancel.png";
    const fs::path output = folder / "cancel-4x.png";
    cv::imwrite(input.string(), bench::photographOfSize({ 1024, 576 }));
    std::stop_source stop;
    Clock::time_point requested;
    std::jthread canceller([&] {
        std::this_thread::sleep_for(std::chrono::duration<double>(after));
        requested = Clock::now();
        stop.request_stop();
    });
    const auto result = tool->upscale(input, output, 4, stop.get_token(), {});
    const auto ended = Clock::now();
    canceller.join();
    const bool cancelled = !result && result.error().isCancelled();
    std::printf("cancel %.1f s into a pass: %s, ended %.0f ms after the stop, output %s\n", after,
        cancelled ? "cancelled" : "not cancelled", std::chrono::duration<double, std::milli>(ended - requested).count(),
        fs::exists(output) ? "WRITTEN" : "absent");
}

// One fresh start, in this process: prints "<probe s a tile> <probe cost s> <real s a tile>".
int measureOneStart(const fs::path& modelFile)
{
    const auto start = Clock::now();
    const auto launch = UpscaleWorker::forShippedModel(modelFile);
    const auto probed = probeSecondsPerTileInWorker(launch, {});
    const double probeCost = secondsSince(start);
    const auto tool = WorkerUpscaleTool::start(launch);
    if (!tool || !probed) return 1;
    const fs::path folder = fs::temp_directory_path() / ("tl-estimate-start-" + Uuid::random().text());
    fs::create_directories(folder);
    cv::imwrite((folder / "start.png").string(), bench::photographOfSize({ 1024, 576 }));
    const auto upscaled = tool.value()->upscale(folder / "start.png", folder / "start-4x.png", 4, {}, {});
    fs::remove_all(folder);
    const auto real = tool.value()->secondsPerTile();
    if (!upscaled || !real) return 1;
    std::printf("%.3f %.3f %.3f\n", *probed, probeCost, *real);
    return 0;
}

fs::path thisProgram()
{
    return fs::read_symlink("/proc/self/exe");
}

// Runs `starts` fresh processes of this program and prints each one's probe against its real tile time.
void benchFreshStarts(const fs::path& modelFile, int starts)
{
    std::printf("%-6s %6s %12s %10s %12s %7s\n", "start", "load", "probe s/tile", "probe cost", "real s/tile", "ratio");
    for (int start = 1; start <= starts; ++start) {
        const double load = loadAverage();
        const auto measured = bench::runFreshStart(thisProgram(), modelFile);
        if (!measured) {
            std::printf("%-6d %6.2f the fresh start failed\n", start, load);
            continue;
        }
        std::printf("%-6d %6.2f %12.2f %10.2f %12.2f %6.2fx\n", start, load, measured->probedSecondsPerTile,
            measured->probeCost, measured->realSecondsPerTile,
            measured->probedSecondsPerTile / measured->realSecondsPerTile);
    }
}

// A fresh start quiet and beside `busy` busy loops, with the upscaler's own settings and with
// OpenMP's threads forced to spin at a barrier: the processor time that spinning costs, and the
// probe's estimate against the real tile time in each case.
void benchBusy(const fs::path& modelFile, int busy)
{
    struct Setting {
        const char* name;
        std::optional<std::string> waitPolicy; // none: the program's own choice
    };
    const Setting settings[] = { { "default", std::nullopt }, { "active", "active" } };
    std::printf("%-8s %-8s %6s %12s %12s %7s %8s %8s\n", "waiting", "beside", "load", "probe s/tile", "real s/tile",
        "ratio", "wall s", "CPU s");
    for (const int loops : { 0, busy }) {
        for (const auto& setting : settings) {
            std::optional<bench::FreshStart> measured;
            double load = 0;
            {
                const bench::BusyLoops beside(loops);
                load = loadAverage();
                measured
                    = bench::runFreshStart(thisProgram(), modelFile, { { "OMP_WAIT_POLICY", setting.waitPolicy } });
            }
            const std::string besideText = loops == 0 ? "quiet" : std::to_string(loops) + " busy";
            if (!measured) {
                std::printf("%-8s %-8s %6.2f the fresh start failed\n", setting.name, besideText.c_str(), load);
                continue;
            }
            std::printf("%-8s %-8s %6.2f %12.2f %12.2f %6.2fx %8.1f %8.1f\n", setting.name, besideText.c_str(), load,
                measured->probedSecondsPerTile, measured->realSecondsPerTile,
                measured->probedSecondsPerTile / measured->realSecondsPerTile, measured->wallSeconds,
                measured->processorSeconds);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    fs::path modelFile = findUpscaleModel().value_or(fs::path {});
    int starts = 5;
    bool startsOnly = false;
    bool oneStart = false;
    int busy = 0;
    for (int index = 1; index < argc; ++index) {
        startsOnly |= std::strcmp(argv[index], "--starts-only") == 0;
        oneStart |= std::strcmp(argv[index], "--one-start") == 0;
        if (index + 1 >= argc) continue;
        if (std::strcmp(argv[index], "--model") == 0)
            modelFile = argv[++index];
        else if (std::strcmp(argv[index], "--starts") == 0)
            starts = std::atoi(argv[++index]);
        else if (std::strcmp(argv[index], "--busy") == 0)
            busy = std::atoi(argv[++index]);
    }
    if (oneStart) return measureOneStart(modelFile);
    std::printf(
        "load average at start: %.2f, %u hardware threads\n", loadAverage(), std::thread::hardware_concurrency());
    if (busy > 0) {
        benchBusy(modelFile, busy);
        std::printf("load average at end: %.2f\n", loadAverage());
        return 0;
    }
    benchFreshStarts(modelFile, starts);
    if (startsOnly) {
        std::printf("load average at end: %.2f\n", loadAverage());
        return 0;
    }

    auto start = Clock::now();
    const auto launch = UpscaleWorker::forShippedModel(modelFile);
    const auto probed = probeSecondsPerTileInWorker(launch, {});
    const double probeCost = secondsSince(start);
    if (!probed) {
        std::printf("the model at %s does not load\n", modelFile.c_str());
        return 1;
    }
    std::printf("probe: %.2f s a tile, the probe cost %.2f s\n", *probed, probeCost);

    const fs::path folder = fs::temp_directory_path() / ("tl-estimate-bench-" + Uuid::random().text());
    fs::create_directories(folder);
    const Plan plans[] = {
        { { 1024, 576 }, 1, std::nullopt, "1024x576, source size" },
        { { 640, 400 }, 2, std::nullopt, "2 x 640x400, source size" },
        { { 200, 120 }, 2, PixelSize { 1920, 1080 }, "2 x 200x120 to 1920x1080 (two passes)" },
    };
    std::optional<double> remembered;
    std::printf("%-40s %6s %6s %9s %9s %9s\n", "plan", "passes", "tiles", "real s", "probe est", "remembered");
    for (const auto& plan : plans) {
        const auto started = WorkerUpscaleTool::start(launch);
        if (!started) continue;
        const auto& tool = started.value();
        const std::vector<PixelSize> sizes(static_cast<std::size_t>(plan.frames),
            PixelSize { static_cast<double>(plan.frame.width), static_cast<double>(plan.frame.height) });
        const auto byProbe = estimateUpscale(sizes, HeicUpscaleStrategy::autoScale, plan.canvas, *probed);
        const auto real = runPlan(plan, tool, folder);
        if (!real) continue;
        char rememberedText[32] = "-";
        if (remembered) {
            const double seconds = byProbe.tiles * *remembered;
            std::snprintf(rememberedText, sizeof rememberedText, "%.1f (x%.2f)", seconds, seconds / *real);
        }
        std::printf("%-40s %6d %6d %9.1f %5.1f (x%.2f) %s\n", plan.name, byProbe.passes, byProbe.tiles, *real,
            byProbe.seconds, byProbe.seconds / *real, rememberedText);
        remembered = tool->secondsPerTile();
    }
    if (const auto tool = WorkerUpscaleTool::start(launch)) {
        for (const double after : { 0.5, 2.0 })
            benchCancel(tool.value(), folder, after);
    }
    fs::remove_all(folder);
    std::printf("load average at end: %.2f\n", loadAverage());
    return 0;
}
