/*
 * Measures the upscale worker under each oneDNN processor cap and, where bfloat16 runs, compares
 * its output with f32's. printIsaTable writes one temporary tile, then printCapLine starts a
 * worker per cap through launchWith, checks the worker's kernel description to see whether the cap
 * took, and times repeated passes. It reads the worker's key=value report before and after those
 * passes to split primitive time and processor time out of the wall clock. printHalfAgainstFull
 * then enlarges quarter-size photographs with the bf16 worker and a fresh f32 one, and prints the
 * worst per-tile PSNR between them.
 */
#include "bench/engine/upscale/IsaTable.h"

#include "bench/engine/upscale/ImageQuality.h"
#include "bench/engine/upscale/QualityTable.h"
#include "engine/preprocess/ImageUpscalingTool.h"
#include "engine/upscale/ProcessorLimit.h"
#include "engine/upscale/UpscaleTiles.h"
#include "engine/upscale/WorkerUpscaleTool.h"
#include "platform/Uuid.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace tl::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// One processor cap: the value given to ONEDNN_MAX_CPU_ISA and the arithmetic rate it is measured
// against.
struct Cap {
    const char* isa;
    double flopsPerCycle; // per core, at the kind's widest arithmetic: two FMA units, or AMX's bf16 tiles
};

// The worker's "key=value" report as a map.
std::map<std::string, std::string> fieldsOf(const std::string& report)
{
    std::map<std::string, std::string> fields;
    std::istringstream words(report);
    for (std::string word; words >> word;) {
        // Words without '=' are skipped, and a repeated key keeps its last value.
        const auto equals = word.find('=');
        if (equals != std::string::npos) fields[word.substr(0, equals)] = word.substr(equals + 1);
    }
    return fields;
}

double number(const std::map<std::string, std::string>& fields, const std::string& key)
{
    const auto found = fields.find(key);
    // A missing key reads as 0, so a report without these fields yields zero differences instead
    // of an error.
    return found == fields.end() ? 0 : std::stod(found->second);
}

// The processor's clock as the kernel reports it, in GHz.
double clockGhz()
{
    std::ifstream info("/proc/cpuinfo");
    for (std::string line; std::getline(info, line);) {
        // Only the first "cpu MHz" line is read, which is the first listed processor's clock at
        // that moment; 0 when the file has no such line.
        if (line.starts_with("cpu MHz")) return std::stod(line.substr(line.find(':') + 1)) / 1000.0;
    }
    return 0;
}

UpscaleWorker::Launch launchWith(const fs::path& model, const std::vector<std::string>& settings)
{
    auto launch = UpscaleWorker::forShippedModel(model);
    for (const auto& setting : settings)
        launch.environment.push_back(setting);
    return launch;
}

void printCapLine(const fs::path& model, const Cap& cap, const fs::path& input, const fs::path& output, int tiles)
{
    const auto launch = launchWith(model, { std::string("ONEDNN_MAX_CPU_ISA=") + cap.isa });
    auto worker = UpscaleWorker::start(launch);
    if (!worker) {
        std::printf("upscale isa=%s: %s\n", cap.isa, worker.error().description().c_str());
        return;
    }
    // oneDNN can run a narrower kind than the cap asks for, so the line is printed only when the
    // worker's kernel description starts with the capped name.
    if (!worker.value()->kernels().starts_with(std::string(cap.isa) + " ")) {
        std::printf(
            "upscale isa=%s: not on this processor (oneDNN runs %s)\n", cap.isa, worker.value()->kernels().c_str());
        return;
    }
    // The first pass pays for touching the network's memory and for oneDNN's kernel generation.
    if (const auto first = worker.value()->upscale(input, output, {}, {}); !first) {
        std::printf("upscale isa=%s: %s\n", cap.isa, first.error().description().c_str());
        return;
    }
    fs::remove(output);
    // The report is read after the warm-up pass, so that pass's costs stay out of the differences.
    const auto before = fieldsOf(worker.value()->report().value_or(""));
    const auto start = Clock::now();
    for (int pass = 0; pass < tiles; ++pass) {
        const auto result = worker.value()->upscale(input, output, {}, {});
        fs::remove(output);
        if (!result) {
            std::printf("upscale isa=%s: %s\n", cap.isa, result.error().description().c_str());
            return;
        }
    }
    // `tiles` is the number of timed passes over the one tile; main keeps it at 1 or more.
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count() / tiles;
    auto after = fieldsOf(worker.value()->report().value_or(""));
    // The counters are cumulative, so per-pass figures are differences divided by the passes;
    // flops_per_tile is taken as it stands.
    const double primitive = (number(after, "primitive_s") - number(before, "primitive_s")) / tiles;
    const double cpu = (number(after, "cpu_s") - number(before, "cpu_s")) / tiles;
    const double gflops = number(after, "flops_per_tile") / seconds / 1e9;
    // Peak GFLOP/s is threads × GHz × FLOP per cycle and core: for example, 8 threads at 3.0 GHz
    // under AVX2 give 8 × 3 × 32 = 768.
    const double peak = number(after, "threads") * clockGhz() * cap.flopsPerCycle;
    std::printf("upscale isa=%s precision=%s layout=%s tile_s=%.2f cpu_s=%.1f gflops=%.0f peak=%.0f%% outside=%.0f%%\n",
        cap.isa, after["precision"].c_str(), after["layout"].c_str(), seconds, cpu, gflops, gflops / peak * 100,
        std::max(0.0, seconds - primitive) / seconds * 100);
}

// The photographs reduced 4x and enlarged again by `worker`; empty when it fails.
std::vector<cv::Mat> enlargedPhotographs(
    UpscaleWorker& worker, const std::vector<fs::path>& reduced, const fs::path& output, double& seconds)
{
    std::vector<cv::Mat> enlarged;
    const auto start = Clock::now();
    for (const auto& input : reduced) {
        // One failure discards the whole set; callers compare sizes to detect it.
        if (!worker.upscale(input, output, {}, {})) return {};
        // Each result is read back before the next photograph reuses the shared output path.
        enlarged.push_back(cv::imread(output.string(), cv::IMREAD_COLOR));
        fs::remove(output);
    }
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return enlarged;
}

void printHalfAgainstFull(const fs::path& model, UpscaleWorker& halfPrecision, const fs::path& folder)
{
    const auto photographs = installedPhotographs();
    if (photographs.empty()) {
        std::printf("upscale bf16-vs-f32: no photographs installed\n");
        return;
    }
    std::vector<fs::path> reduced;
    std::vector<cv::Mat> originals;
    for (const auto& photograph : photographs) {
        cv::Mat original = cv::imread(photograph.string(), cv::IMREAD_COLOR), small;
        // INTER_AREA averages each 4x4 block, so 2560x1600 becomes 640x400.
        cv::resize(original, small, {}, 0.25, 0.25, cv::INTER_AREA);
        reduced.push_back(folder / ("small-" + std::to_string(reduced.size()) + ".png"));
        cv::imwrite(reduced.back().string(), small);
        originals.push_back(original);
    }
    double halfSeconds = 0, fullSeconds = 0;
    const fs::path output = folder / "enlarged.png";
    const auto half = enlargedPhotographs(halfPrecision, reduced, output, halfSeconds);
    // A second worker forced to f32; the uncapped worker passed in is the bf16 side.
    auto fullPrecision = UpscaleWorker::start(launchWith(model, { "TIDELUMINE_UPSCALE_PRECISION=f32" }));
    const auto full = fullPrecision ? enlargedPhotographs(*fullPrecision.value(), reduced, output, fullSeconds)
                                    : std::vector<cv::Mat> {};
    if (half.size() != reduced.size() || full.size() != reduced.size()) {
        std::printf("upscale bf16-vs-f32: a worker failed\n");
        return;
    }
    double worst = 1e9, levels = 0, halfScore = 0, fullScore = 0;
    int tiles = 0;
    for (std::size_t index = 0; index < half.size(); ++index) {
        // Tile origins are laid out on the input's scale, the output size divided by
        // upscaleFactor, then multiplied back, so each compared block matches one worker tile.
        for (const int y : UpscaleTiles::originsAlong(half[index].rows / upscaleFactor)) {
            for (const int x : UpscaleTiles::originsAlong(half[index].cols / upscaleFactor)) {
                constexpr int upscaledTile = UpscaleTiles::size * upscaleFactor;
                // Intersecting with the image clips tiles that run past the right or bottom edge.
                const cv::Rect tile = cv::Rect(x * upscaleFactor, y * upscaleFactor, upscaledTile, upscaledTile)
                    & cv::Rect({}, half[index].size());
                worst = std::min(worst, psnr(half[index](tile), full[index](tile)));
                ++tiles;
            }
        }
        // The largest difference in 8-bit levels over any pixel and channel of the photograph.
        levels = std::max(levels, cv::norm(half[index], full[index], cv::NORM_INF));
        // Each original is cut from its top-left corner to the enlarged size, so both sides of the
        // PSNR have the same size.
        const cv::Rect common({}, half[index].size());
        halfScore += psnr(half[index], originals[index](common));
        fullScore += psnr(full[index], originals[index](common));
    }
    const auto count = static_cast<double>(half.size());
    std::printf("upscale bf16-vs-f32 psnr_min=%.1f max_levels=%.0f\n", worst, levels);
    std::printf("  over %d tiles of %zu photographs; round trip against the photographs: bf16 %.2f dB, f32 %.2f dB; "
                "%.1f s against %.1f s\n",
        tiles, half.size(), halfScore / count, fullScore / count, halfSeconds, fullSeconds);
}

} // namespace

void printIsaTable(const fs::path& model, int tiles)
{
    // Every file of the run goes in a folder of its own, removed at the end.
    const fs::path folder = fs::temp_directory_path() / ("tl-isa-table-" + Uuid::random().text());
    fs::create_directories(folder);
    const fs::path input = folder / "tile.png";
    // The single input is a tile-sized photograph, or noise when none is installed.
    cv::imwrite(input.string(), photographOfSize(cv::Size(UpscaleTiles::size, UpscaleTiles::size)));
    std::printf("# %d processors allowed at %.2f GHz; peak: AVX2 32, AVX-512 64 f32 FLOP and AMX 1024 bf16 FLOP a "
                "cycle and core\n",
        processorsAllowed(), clockGhz());
    // AVX2's 32 is two FMA units × 8 f32 lanes × 2 FLOP; AVX-512's 64 doubles the lanes.
    const Cap caps[] = { { "AVX2", 32 }, { "AVX512_CORE", 64 }, { "AVX512_CORE_AMX", 1024 } };
    for (const auto& cap : caps)
        printCapLine(model, cap, input, folder / "output.png", tiles);
    const auto uncapped = UpscaleWorker::start(launchWith(model, {}));
    // The comparison runs only when the unrestricted worker's kernel description names bf16.
    if (uncapped && uncapped.value()->kernels().find(" bf16 ") != std::string::npos)
        printHalfAgainstFull(model, *uncapped.value(), folder);
    // The error_code form keeps a failed removal from throwing.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

} // namespace tl::bench
