#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tl::bench {

// What one start of the upscaler in a process of its own measured: the probe's tile time, what the
// probe cost, the tile time of a real pass, and the wall and processor time of the whole process.
struct FreshStart {
    double probedSecondsPerTile = 0;
    double probeCost = 0;
    double realSecondsPerTile = 0;
    double wallSeconds = 0;
    double processorSeconds = 0;
};

// A change to the environment of the process: a variable set to a value, or taken away.
using EnvironmentChange = std::pair<std::string, std::optional<std::string>>;

// Runs `program --one-start --model <model>` with the environment changed, and reads its line
// "<probe s a tile> <probe cost s> <real s a tile>"; nothing when it fails. OpenMP reads its
// settings as it loads, so each setting needs a process of its own.
std::optional<FreshStart> runFreshStart(const std::filesystem::path& program, const std::filesystem::path& model,
    const std::vector<EnvironmentChange>& changes = {});

// Processes that each keep one processor busy, as other work on the machine would, until destroyed.
class BusyLoops {
public:
    explicit BusyLoops(int count);
    ~BusyLoops();
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;

private:
    std::vector<int> processes_;
};

} // namespace tl::bench
