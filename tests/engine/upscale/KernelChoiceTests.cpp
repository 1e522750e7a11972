/*
 * Runs the kernel_listing program in a child process with oneDNN capped to one instruction set and
 * its verbose output on, then reads that output. A "kernels" line in it gives the instruction set,
 * precision and layout the network was built for. Every oneDNN exec line counts as one primitive
 * run, and any exec line that names a reference implementation fails the test. The test runs once
 * for each of three instruction sets and is skipped where the processor does not run the capped
 * one.
 */
#include "engine/upscale/ModelLocation.h"
#include "tests/engine/upscale/UpscaleTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace tl {
namespace {

struct Listing {
    std::string kernels; // "ISA PRECISION LAYOUT"
    std::vector<std::string> referenceLines; // verbose lines of primitives on a reference kernel
    int primitives = 0;
};

// Runs kernel_listing with oneDNN capped to `isa` and its verbose lines on.
std::optional<Listing> listKernels(const std::string& isa, const std::filesystem::path& model, int side)
{
    std::string program = TIDELUMINE_KERNEL_LISTING;
    std::string modelArgument = model.string(), sideArgument = std::to_string(side);
    // execve needs a null-terminated argument list; the strings it points into stay alive for as
    // long as the child is being set up.
    char* arguments[] = { program.data(), modelArgument.data(), sideArgument.data(), nullptr };
    std::string cap = "ONEDNN_MAX_CPU_ISA=" + isa, verbose = "ONEDNN_VERBOSE=1";
    // These two variables are the child's whole environment; nothing from the test's own
    // environment reaches it.
    std::vector<char*> environment { cap.data(), verbose.data(), nullptr };
    const auto text = test::outputOfChild([&](int output) {
        if (dup2(output, STDOUT_FILENO) < 0) _exit(125);
        execve(program.c_str(), arguments, environment.data());
    });
    if (!text) return std::nullopt;
    Listing listing;
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        // Drops the eight characters of "kernels ", so "kernels AVX2 f32 nChw8c" leaves "AVX2 f32
        // nChw8c".
        if (line.starts_with("kernels ")) listing.kernels = line.substr(8);
        // Either prefix counts, and only exec lines do, so each primitive is counted as it runs.
        if (!line.starts_with("onednn_verbose,exec,") && !line.starts_with("dnnl_verbose,exec,")) continue;
        ++listing.primitives;
        // Implementation names starting with "ref" are oneDNN's unvectorised reference kernels.
        if (line.find(",ref:") != std::string::npos) listing.referenceLines.push_back(line);
    }
    return listing;
}

struct IsaCase {
    const char* isa;
    const char* kernels;
};

void PrintTo(const IsaCase& cap, std::ostream* stream)
{
    *stream << cap.isa;
}

class KernelChoiceTest : public testing::TestWithParam<IsaCase> { };

// Every processor the upscaler meets runs the network on its vectorised kernels: a convolution,
// concatenation or reorder left to oneDNN's reference kernels takes minutes where it should take
// milliseconds.
TEST_P(KernelChoiceTest, NoPrimitiveRunsOnAReferenceKernel)
{
    const auto [isa, expected] = GetParam();
    const auto model = findUpscaleModel();
    ASSERT_TRUE(model);
    // The model under test is built for a 24x24 input and each fixture model for a 40x40 input.
    for (const auto& [file, side] : { std::pair { *model, 24 }, { test::fixtureModel("edge_marker4x.onnx"), 40 },
             { test::fixtureModel("nearest4x.onnx"), 40 } }) {
        const auto listing = listKernels(isa, file, side);
        ASSERT_TRUE(listing) << file;
        // The trailing space stops "AVX512_CORE" from matching a listing that begins
        // "AVX512_CORE_AMX".
        if (!listing->kernels.starts_with(std::string(isa) + " "))
            GTEST_SKIP() << "this processor does not run " << isa << " (oneDNN runs " << listing->kernels << ")";
        EXPECT_EQ(listing->kernels, expected);
        // Without any exec lines the reference-kernel check below would pass on no evidence at
        // all.
        EXPECT_GT(listing->primitives, 0) << file;
        for (const auto& line : listing->referenceLines)
            ADD_FAILURE() << file.filename() << ": " << line;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryProcessor, KernelChoiceTest,
    testing::Values(IsaCase { "AVX2", "AVX2 f32 nChw8c" }, IsaCase { "AVX512_CORE", "AVX512_CORE f32 nChw16c" },
        IsaCase { "AVX512_CORE_AMX", "AVX512_CORE_AMX bf16 nhwc" }),
    [](const auto& tested) { return std::string(tested.param.isa); });

} // namespace
} // namespace tl
