// The export command refuses what the run could not do before the run starts.

#include "cli/ExportCommand.h"

#include <gtest/gtest.h>

namespace tl {
namespace {

TEST(ExportCommandTest, ACanvasTheEncoderCannotCodeIsRefusedWithItsLimitBeforeTheRun)
{
    cli::ExportCommand command;
    command.canvas = "8192x16";
    command.upscale = false;
    const auto refused = cli::exportOptionsFor(command, {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().reason,
        "The canvas 8192 × 16 is too long for its width: with a side under 32 pixels, the encoder takes the other "
        "side up to 4216 pixels.");
    command.canvas = "4216x16";
    EXPECT_TRUE(cli::exportOptionsFor(command, {}));
}

} // namespace
} // namespace tl
