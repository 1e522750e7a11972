/*
 * Drives the image-edit sheet and then the create-wallpaper sheet of a real main window through
 * four combinations of server settings and environment, checking that each request goes to the
 * address settings.serverURL() gives right then. The constructor shows the window and imports two
 * pictures so that there is an image to edit. For each row the test sets the environment, the
 * custom flag and the custom address, then starts a request that cannot connect, and checks that
 * the error names the expected address. newRequests keeps a cursor into the transport's recorded
 * URLs, so each row sees only its own requests.
 */
#include "MainWindowHarness.h"

#include "app/AppSettings.h"
#include "ui/common/SheetPresenter.h"
#include "ui/generation/CreateWallpaperSheet.h"
#include "ui/library/ImagesLibraryView.h"
#include "ui/library/LibraryContext.h"
#include "ui/library/sheets/ImageEditSheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace tl {
namespace {

using testing::processEventsUntil;

// Both AI sheets of the real window, with the settings window's server choices: each request goes
// to the address "Current server:" shows at the moment it starts, and a connection that fails
// names that address.
class ServerAddressTest : public ::testing::Test {
protected:
    ServerAddressTest()
    {
        harness.window().show();
        // Two pictures are imported because the test edits the second one; with fewer,
        // images.get()[1] would be out of range.
        EXPECT_TRUE(harness.importThroughToolbar(harness.writePictures({ Qt::red, Qt::blue })));
    }

    // The addresses the sheets asked for since the last call (the update check is no sheet's).
    std::vector<std::string> newRequests()
    {
        // urls() holds every URL the recording transport has seen, in order; seen_ says how many
        // were already handed out.
        const auto all = harness.platform.transport.urls();
        std::vector<std::string> fresh;
        // Skips the first seen_ entries and drops update-check URLs; e.g. with 5 recorded and
        // seen_ at 3, only entries 3 and 4 are looked at.
        std::copy_if(all.begin() + static_cast<std::ptrdiff_t>(seen_), all.end(), std::back_inserter(fresh),
            [](const std::string& url) { return url.find("/api/updates/") == std::string::npos; });
        // The cursor moves past the filtered update URLs too, so they are not looked at again on
        // the next call.
        seen_ = all.size();
        return fresh;
    }

    tl::testing::MainWindowHarness harness;
    AppSettings& settings = harness.app.settings();

private:
    // Starts at zero, so the first call looks at every recorded URL.
    std::size_t seen_ = 0;
};

TEST_F(ServerAddressTest, BothSheetsAskTheServerTheSettingsShowWhenTheRequestStarts)
{
    const std::string environmentServer = "http://env.test:8101";
    const std::string customServer = "http://custom.test:8102";
    // Rows: custom off uses the environment; custom on uses the custom address; an empty custom
    // address falls back to the environment; with no environment the custom address is still used.
    const struct {
        bool useCustom;
        std::string custom;
        std::optional<std::string> environment;
        std::string expected;
    } table[] = {
        { false, customServer, environmentServer, environmentServer },
        { true, customServer, environmentServer, customServer },
        { true, "", environmentServer, environmentServer },
        { true, customServer, std::nullopt, customServer },
    };

    // Opens the editor on the second imported image; the presenter's current sheet should then be
    // an ImageEditSheet.
    harness.content().library().editImage(harness.app.appState.images.get()[1]);
    auto* edit = qobject_cast<ui::ImageEditSheet*>(harness.content().context().sheets().current());
    ASSERT_NE(edit, nullptr);
    auto& editModel = edit->model();
    editModel.editPrompt = std::string("Warmer light");
    for (const auto& row : table) {
        // A row with no environment address gets an empty FixedEnvironment, so the previous row's
        // value does not carry over.
        harness.platform.environment
            = row.environment ? FixedEnvironment({ { "API_SERVER_URL", *row.environment } }) : FixedEnvironment();
        settings.useCustomServer = row.useCustom;
        settings.customServerURL = row.custom;
        // The settings are checked first, so a later mismatch points at the sheet and not at how
        // the address is chosen.
        ASSERT_EQ(settings.serverURL(), row.expected);

        editModel.regenerate();
        // Joins the background request; the event loop then delivers the result that clears
        // isGenerating.
        editModel.waitForWorkers();
        ASSERT_TRUE(processEventsUntil([&]() -> bool { return !editModel.isGenerating.get(); }));
        EXPECT_EQ(
            editModel.errorMessage.get(), "Failed to regenerate: Could not connect to the server.\n" + row.expected);
        const auto sent = newRequests();
        // An empty list would mean nothing was sent, and the prefix loop below would then pass
        // without checking anything.
        ASSERT_FALSE(sent.empty()) << row.expected;
        for (const auto& url : sent)
            EXPECT_TRUE(url.starts_with(row.expected + "/api/")) << url;
    }
    harness.content().context().sheets().dismiss();

    harness.window().actions().generateTimeline.trigger();
    auto* create = qobject_cast<ui::CreateWallpaperSheet*>(harness.content().context().sheets().current());
    ASSERT_NE(create, nullptr);
    auto& createModel = create->model();
    createModel.setPrompt("A quiet harbour");
    for (const auto& row : table) {
        harness.platform.environment
            = row.environment ? FixedEnvironment({ { "API_SERVER_URL", *row.environment } }) : FixedEnvironment();
        settings.useCustomServer = row.useCustom;
        settings.customServerURL = row.custom;

        // The previous row's error is cleared before canGenerate, because the form state carries
        // over between rows.
        createModel.dismissError();
        ASSERT_TRUE(createModel.canGenerate());
        createModel.startGeneration();
        createModel.waitForWorkers();
        ASSERT_TRUE(processEventsUntil([&]() -> bool { return !createModel.status().isGenerating; }));
        // Unlike the edit sheet, the create sheet's error has no "Failed to regenerate:" prefix.
        EXPECT_EQ(createModel.status().errorMessage, "Could not connect to the server.\n" + row.expected);
        const auto sent = newRequests();
        ASSERT_FALSE(sent.empty()) << row.expected;
        for (const auto& url : sent)
            EXPECT_TRUE(url.starts_with(row.expected + "/api/")) << url;
    }
    create->reject();
}

} // namespace
} // namespace tl
