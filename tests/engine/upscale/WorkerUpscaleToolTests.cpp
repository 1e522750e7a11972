/*
 * Runs upscale passes through WorkerUpscaleTool, which hands them to a separate worker program,
 * and checks outputs, progress reports and error texts. A nearest-neighbour fixture lets the
 * output be compared exactly. The interrupted tests load the shipped model on a 512 by 512 picture
 * and wait until the worker has spent processor time on the tile. They then kill the worker or
 * request a stop, and check how the pass ends and what is left in the folder.
 */
#include "engine/upscale/ModelLocation.h"
#include "engine/upscale/WorkerUpscaleTool.h"
#include "tests/engine/upscale/UpscaleTestSupport.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <thread>

namespace tl {
namespace {

using test::randomImage;
using test::ScratchFolder;
using test::writeImage;
using namespace std::chrono_literals;

UpscaleWorker::Launch launchFor(const std::filesystem::path& model)
{
    auto launch = UpscaleWorker::forShippedModel(model);
    launch.program = TIDELUMINE_UPSCALE_WORKER;
    return launch;
}

std::shared_ptr<WorkerUpscaleTool> startedTool(const std::filesystem::path& model)
{
    auto tool = WorkerUpscaleTool::start(launchFor(model));
    // gtest evaluates the streamed message only when the expectation fails, so error() is read
    // only after a failed start.
    EXPECT_TRUE(tool) << tool.error().description();
    return tool ? tool.value() : nullptr;
}

// The processor time a process has used, from the kernel's account; zero once it has gone.
std::chrono::milliseconds processorTimeOf(pid_t process)
{
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    // The name in parentheses may itself hold ')', so the last one ends it. The fields after it
    // start with the third, so user and system time are the 14th and 15th, in clock ticks: at 100
    // ticks a second, 30 plus 20 ticks give 500 ms. A process that is gone leaves nothing to read
    // and gives zero.
    const auto afterName = text.rfind(')');
    if (afterName == std::string::npos) return {};
    std::istringstream fields(text.substr(afterName + 2));
    std::string field;
    long long user = 0, system = 0;
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 14) user = std::stoll(field);
        if (index == 15) system = std::stoll(field);
    }
    return std::chrono::milliseconds((user + system) * 1000 / sysconf(_SC_CLK_TCK));
}

std::size_t filesIn(const std::filesystem::path& folder)
{
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// Runs a pass of the shipped model over one tile and, once the worker has been busy with it for a
// while, does `during` to it; returns how the pass ended.
Result<void, UpscaleError> interruptedPass(WorkerUpscaleTool& tool, const std::filesystem::path& input,
    const std::filesystem::path& output, const std::function<void(pid_t, std::stop_source&)>& during)
{
    std::stop_source stop;
    std::optional<Result<void, UpscaleError>> result;
    const pid_t worker = tool.workerProcess();
    // Time used before the pass is subtracted, so the wait below measures work on this tile alone.
    const auto loaded = processorTimeOf(worker);
    std::thread pass([&] { result = tool.upscale(input, output, 4, stop.get_token(), {}); });
    const auto deadline = std::chrono::steady_clock::now() + 2min;
    // Waits for 300 ms of processor time so the interruption lands mid-tile; the two-minute
    // deadline keeps a stalled worker from hanging the test.
    while (processorTimeOf(worker) - loaded < 300ms && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    during(worker, stop);
    pass.join();
    return *result;
}

TEST(WorkerUpscaleToolTest, PassesRunInTheWorkerAndComeBackWhole)
{
    ScratchFolder folder;
    const cv::Mat image = randomImage(700, 530);
    const auto input = writeImage(folder.path / "input.png", image);
    const auto output = folder.path / "output.png";
    const auto tool = startedTool(test::fixtureModel("nearest4x.onnx"));
    ASSERT_TRUE(tool);
    std::vector<std::pair<int, int>> progress;
    // Output must equal OpenCV's 4x nearest-neighbour resize, pixel for pixel. The 700 by 530
    // picture is reported as four tiles, in order.
    const auto result
        = tool->upscale(input, output, 4, {}, [&](int done, int total) { progress.emplace_back(done, total); });
    ASSERT_TRUE(result) << result.error().description();
    cv::Mat expected;
    cv::resize(image, expected, {}, 4, 4, cv::INTER_NEAREST);
    EXPECT_TRUE(test::identical(cv::imread(output.string(), cv::IMREAD_UNCHANGED), expected));
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>> { { 1, 4 }, { 2, 4 }, { 3, 4 }, { 4, 4 } }));
    EXPECT_EQ(filesIn(folder.path), 2u) << "nothing of the worker's is left beside the output";
    EXPECT_TRUE(tool->secondsPerTile());

    const auto missing = folder.path / "missing.png";
    const auto failed = tool->upscale(missing, output, 4, {}, {});
    ASSERT_FALSE(failed);
    // The error names the missing input by its full path.
    EXPECT_EQ(failed.error().description(), "Failed to load input image: " + missing.string());
}

TEST(WorkerUpscaleToolTest, AMissingWorkerOrModelIsNamed)
{
    auto launch = launchFor(test::fixtureModel("nearest4x.onnx"));
    launch.program = "/nonexistent/tidelumine-upscale";
    const auto missing = WorkerUpscaleTool::start(launch);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().description(), "The upscaler's program is missing: /nonexistent/tidelumine-upscale");

    // Here the program exists but the model is refused, so the error carries the kind
    // modelLoadFailed.
    const auto refused = WorkerUpscaleTool::start(launchFor(test::fixtureModel("half_size.onnx")));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, UpscaleError::Kind::modelLoadFailed);
    // `launch` still points at the missing program, so the probe gives no time.
    EXPECT_FALSE(probeSecondsPerTileInWorker(launch, {}));
}

// One tile of the shipped model in a worker of its own, interrupted while it works.
class InterruptedWorkerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Each test stops in SetUp when the shipped model cannot be found.
        const auto model = findUpscaleModel();
        ASSERT_TRUE(model);
        tool = startedTool(*model);
        ASSERT_TRUE(tool);
    }

    // Declared before `input` and `output`, which read its path as they are initialised; members
    // initialise in declaration order.
    ScratchFolder folder;
    const std::filesystem::path input = writeImage(folder.path / "input.png", randomImage(512, 512));
    const std::filesystem::path output = folder.path / "output.png";
    std::shared_ptr<WorkerUpscaleTool> tool;
};

TEST_F(InterruptedWorkerTest, AKilledWorkerFailsThePassByNameAndTheNextPassStartsAnother)
{
    const pid_t first = tool->workerProcess();

    const auto killed
        = interruptedPass(*tool, input, output, [](pid_t worker, std::stop_source&) { kill(worker, SIGKILL); });
    ASSERT_FALSE(killed);
    EXPECT_EQ(killed.error().description(),
        "The upscaler's program ended during the upscale: killed by signal 9 (SIGKILL), as the system does when "
        "memory runs out");
    EXPECT_EQ(filesIn(folder.path), 1u) << "no output and no half-written file";
    // -1 shows the tool has dropped the dead worker; the next pass starts a new one with another
    // process id.
    EXPECT_EQ(tool->workerProcess(), -1);

    const auto again = tool->upscale(input, output, 4, {}, {});
    ASSERT_TRUE(again) << again.error().description();
    EXPECT_NE(tool->workerProcess(), first);
    // 512 times four is 2048 each way.
    EXPECT_EQ(cv::imread(output.string()).size(), cv::Size(2048, 2048));
}

TEST_F(InterruptedWorkerTest, AStopDuringATileEndsTheWorkerAtOnce)
{
    pid_t stoppedWorker = -1;
    const auto stopped = interruptedPass(*tool, input, output, [&](pid_t worker, std::stop_source& stop) {
        stoppedWorker = worker;
        stop.request_stop();
    });
    ASSERT_FALSE(stopped);
    EXPECT_TRUE(stopped.error().isCancelled());
    EXPECT_EQ(filesIn(folder.path), 1u);
    // kill with signal 0 only checks that the process exists; -1 means it has ended by the time
    // the pass returns.
    EXPECT_EQ(kill(stoppedWorker, 0), -1) << "the worker is gone, not finishing its tile";
}

} // namespace
} // namespace tl
