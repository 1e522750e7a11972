// Saves pictures of the create-wallpaper sheet into the folder given as the first argument: empty,
// halfway through a run against the loopback product server, finished, and a run cancelled halfway
// in a dark palette. Run under Xvfb.
#include "generation/ManualClock.h"
#include "generation/RecordingTransport.h"
#include "generation/fakes/FakeProductServer.h"
#include "platform/qt/EventLoop.h"
#include "ui/ScreenshotSupport.h"
#include "ui/generation/CreateWallpaperSheet.h"

#include <QApplication>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// A landscape whose sky brightens with the phase named in the prompt.
std::string scene(const std::string& prompt)
{
    // The prompt's hash picks a brightness from 60 to 219, so each phase gets its own sky; e.g. a
    // hash of 1000 gives 1000 % 160 = 40, so shade is 100.
    const auto shade = static_cast<double>(std::hash<std::string> {}(prompt) % 160) + 60;
    cv::Mat pixels(360, 640, CV_8UC3, cv::Scalar(shade, shade * 0.8, shade * 0.5));
    // A ground band over rows 240 to 360 and a filled circle for the sun go on top of the sky.
    cv::rectangle(pixels, { 0, 240 }, { 640, 360 }, cv::Scalar(40, 90, 50), cv::FILLED);
    cv::circle(pixels, { 480, 120 }, 40, cv::Scalar(120, 220, 255), cv::FILLED);
    std::vector<uchar> png;
    cv::imencode(".png", pixels, png);
    // The encoded PNG bytes are copied into a string, the form in which the fake server answers.
    return { png.begin(), png.end() };
}

// The server road never asks a provider.
class NoProviders final : public tl::ImageGenerationService {
public:
    // Reports itself as not configured, and generateImage always returns a missing-key error, so
    // any call to a provider would fail.
    bool isConfigured() const override { return false; }
    tl::GenerationResult<tl::GeneratedImage> generateImage(const std::string&, const std::string&, const std::string&,
        const std::optional<std::string>&, const std::optional<std::string>&, const std::optional<std::string>&,
        std::stop_token) override
    {
        return tl::ImageGenerationError::missingAPIKey();
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const auto outFolder = tl::testing::screenshotFolder(argc, argv, "create_sheet_screenshots");
    // Exit code 2 when the arguments give no output folder.
    if (!outFolder) return 2;
    const std::filesystem::path& out = *outFolder;

    tl::InMemoryDefaults defaults;
    tl::AppState state(defaults);
    tl::testing::FakeProductServer server;
    server.imageFor = scene;
    // Each proxied request waits 250 ms, which leaves time to capture the sheet in the middle of a
    // run.
    server.proxyDelay = [](const std::string&) { return std::chrono::milliseconds(250); };
    tl::testing::RecordingTransport transport;
    tl::InMemoryDefaults serverDefaults;
    tl::testing::ManualClock clock;
    tl::FolderResources resources { {} };
    tl::testing::TemporaryFolder folder;
    NoProviders providers;
    // The sheet talks to the fake server through the recording transport, with no file chooser and
    // no user data folder.
    tl::ui::CreateWallpaperServices services {
        .appState = state,
        .imageService = providers,
        .server = { transport, serverDefaults, clock, resources, { "com.example.tidelumine", "2.5.0", std::nullopt } },
        .serverURL = [&] { return server.url(); },
        .chooseImageFile = {},
        .userDataFolder = {},
        .temporaryFolder = folder.path(),
        .poster = tl::postToMainThread,
    };
    tl::ui::CreateWallpaperSheet sheet(services, std::string(tl::ui::create_sheet::defaultModel));
    sheet.show();
    // settle lets layout and painting finish before the capture.
    tl::testing::settle(300);
    bool ok = tl::testing::saveScreenshot(sheet, out / "create-sheet-empty.png");

    auto& model = sheet.model();
    model.setPrompt("A quiet alpine lake at dawn");
    model.setTweenCount(1);
    bool halfway = false;
    bool finished = false;
    // Runs on each model change: it captures the running picture once at least five phases are
    // complete, and the finished picture when the progress reads "Tweening complete!". A flag
    // turns true only when its save succeeds, so a failed save is tried again on the next change.
    auto observation = model.observe([&] {
        const auto& status = model.status().phaseStatus;
        const auto done = std::ranges::count(
            status, tl::ui::PhaseStatus::completed, [](const auto& entry) { return entry.second; });
        if (!halfway && done >= 5) halfway = tl::testing::saveScreenshot(sheet, out / "create-sheet-running.png");
        if (!finished && model.status().progressMessage == "Tweening complete!")
            finished = tl::testing::saveScreenshot(sheet, out / "create-sheet-finished.png");
    });
    model.startGeneration();
    // Its result is not checked; if the run never finishes, the wait ends at the hang limit and
    // the exit code reports the missing picture.
    tl::testing::processEventsUntil([&] { return finished; });
    model.waitForWorkers();
    // The observer stops here, so the second run does not trigger it.
    observation.cancel();

    // A run cancelled halfway, in a dark palette: the card keeps the run's end.
    QPalette dark(QColor(60, 60, 60), QColor(36, 36, 36));
    QApplication::setPalette(dark);
    sheet.show();
    model.startGeneration();
    // Waits until a live preview exists, then lets 600 ms pass so that the run is partway through
    // when it is cancelled.
    tl::testing::processEventsUntil([&] { return model.status().livePreview.isNull() == false; });
    tl::testing::settle(600);
    // While a run is going, cancelOrClose cancels the run instead of closing the sheet.
    model.cancelOrClose();
    tl::testing::processEventsUntil([&] { return !model.status().isGenerating; });
    model.waitForWorkers();
    tl::testing::settle(300);
    const bool cancelled = tl::testing::saveScreenshot(sheet, out / "create-sheet-cancelled-dark.png");
    sheet.hide();

    // The build's own server address, which routes nowhere, and no key: the sheet says so.
    auto unset = services;
    // A copy of the services whose server address is under the reserved .invalid domain, which
    // never resolves; with no configured provider the sheet shows that it has no server.
    unset.serverURL = [] { return std::string("https://api.tidelumine.invalid"); };
    tl::ui::CreateWallpaperSheet serverless(std::move(unset), std::string(tl::ui::create_sheet::defaultModel));
    serverless.model().setPrompt("A quiet alpine lake at dawn");
    serverless.show();
    tl::testing::settle(300);
    const bool noServer = tl::testing::saveScreenshot(serverless, out / "create-sheet-no-server.png");
    // Exits with 0 only if all five pictures were saved, otherwise 1.
    return ok && halfway && finished && cancelled && noServer ? 0 : 1;
}
