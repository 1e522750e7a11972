// Prints how long the window cannot answer while a 24-frame project of 4480x2520 pictures is
// opened into the main window (until every library picture has arrived), played in the single
// layout, and saved to a new package.
#include "app/state/AppState.h"
#include "app/package/ProjectPackage.h"
#include "app/package/ProjectPackageWriter.h"
#include "bench/ui/GuiStall.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Environment.h"
#include "platform/http/HttpTransport.h"
#include "platform/qt/QtDialogs.h"
#include "shell/TidelumineApp.h"
#include "ui/library/ImagesLibraryView.h"
#include "ui/library/TimelineListModel.h"
#include "ui/window/ContentView.h"
#include "ui/window/MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>

#include <filesystem>
#include <iostream>
#include <optional>

namespace fs = std::filesystem;

namespace {

// The bench writes this many frames, waits for this many thumbnails and labels its output with
// this number.
constexpr int frameCount = 24;

// The bench never leaves the machine, not even for the update check.
class NoNetwork final : public tl::HttpTransport {
public:
    // Every request is refused with cannotConnect; the request and the stop token are never looked
    // at.
    tl::Result<tl::HttpResponse, tl::HttpError> send(const tl::HttpRequest&, std::stop_token) override
    {
        return tl::HttpError { tl::HttpError::Kind::cannotConnect };
    }
};

// One smooth 4480x2520 picture, copied once per frame so every frame is its own file.
fs::path writePackage(const fs::path& folder)
{
    // Red rises along x and green along y, while blue comes from the low bits of x ^ y, so
    // neighbouring pixels differ. In Format_RGB32 each pixel is one QRgb, which is why a scan line
    // can be written as a QRgb array.
    QImage picture(4480, 2520, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            line[x] = qRgb(x * 255 / picture.width(), y * 255 / picture.height(), (x ^ y) & 0xff);
    }
    // The picture is encoded once, and each frame is a file copy of this original.
    const auto original = folder / "original.png";
    picture.save(QString::fromStdString(original.string()));

    // This state is separate from the app's and is used only to build the package contents.
    tl::InMemoryDefaults defaults;
    tl::AppState state(defaults);
    for (int i = 0; i < frameCount; ++i) {
        // Files are named frame-1 to frame-24. For i from 0 to 23, altitude runs from -30 to 85
        // and azimuth from 0 to 345 in steps of 15.
        const auto file = folder / "sources" / ("frame-" + std::to_string(i + 1) + ".png");
        fs::create_directories(file.parent_path());
        fs::copy_file(original, file, fs::copy_options::overwrite_existing);
        state.images.mutate([&](std::vector<tl::WallpaperImage>& images) {
            images.push_back({ .id = tl::Uuid::random(),
                .fileName = file.filename().string(),
                .altitude = -30.0 + 5.0 * i,
                .azimuth = 15.0 * i,
                .sourcePath = file.string() });
        });
    }
    const auto package = folder / "Day.vorrind";
    // A failure is only printed; the path is returned anyway, and the later steps run on whatever
    // was written.
    const auto contents = tl::packageContents(package, state);
    if (!contents || !tl::writePackage(contents.value()).result) std::cerr << "could not write the package\n";
    return package;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const auto folder = fs::temp_directory_path() / "tidelumine-open-bench";
    // Clearing the folder first keeps no files from an earlier run.
    fs::remove_all(folder);
    fs::create_directories(folder);
    const auto package = writePackage(folder);

    tl::InMemoryDefaults defaults;
    tl::QtDialogs dialogs;
    tl::QtMainThreadScheduler scheduler;
    NoNetwork network;
    tl::TidelumineApp app({ defaults, dialogs, scheduler, network, tl::processEnvironment(), tl::systemClock() });

    app.start({});
    QElapsedTimer clock;
    clock.start();
    // The event loop runs for one second after start, to measure stalls while the empty window is
    // shown.
    qint64 stall = tl::bench::longestStallUntil([&] { return clock.elapsed() > 1000; });
    std::cout << "showing the empty window: longest GUI-thread stall " << stall << " ms\n";

    // The central widget is taken as a ContentView to reach the library's model, whose thumbnails
    // are polled below.
    auto& content = *static_cast<tl::ContentView*>(app.mainWindow()->centralWidget());
    auto& model = content.library().model();
    clock.restart();
    // Opened as the desktop would hand the package over, from within the event loop.
    qint64 openCall = -1;
    // A zero-delay single shot queues openFile until the event loop driven by longestStallUntil
    // runs it. openCall then holds the call's own synchronous time, and it stays -1 if the call
    // never ran.
    QTimer::singleShot(0, [&] {
        QElapsedTimer call;
        call.start();
        app.lifecycle.openFile(package);
        openCall = call.elapsed();
    });
    int shown = 0;
    // As in the library bench, shown survives between polls and advances over rows in order. The
    // wait ends once frameCount thumbnails are present.
    stall = tl::bench::longestStallUntil([&] {
        while (shown < model.rowCount() && !model.thumbnail(shown).isNull())
            ++shown;
        return shown == frameCount;
    });
    std::cout << "opening " << frameCount
              << " frames of 4480x2520 until every library picture is shown: " << clock.elapsed()
              << " ms, the open itself " << openCall << " ms, longest GUI-thread stall " << stall << " ms\n";

    clock.restart();
    // The layout is switched and playback started before the six-second wait, and playback is
    // stopped again after it.
    app.uiState.viewMode = tl::LibraryViewMode::single;
    app.uiState.isTimelinePlaying = true;
    stall = tl::bench::longestStallUntil([&] { return clock.elapsed() > 6000; });
    app.uiState.isTimelinePlaying = false;
    std::cout << "playing the single layout for 6 s: longest GUI-thread stall " << stall << " ms\n";

    clock.restart();
    std::optional<bool> saved;
    // The completion callback is the only thing that fills saved, so the wait below ends only once
    // the save reports; *saved is read after that.
    app.projectIO.saveProject(folder / "Copy.vorrind", app.appState, [&](bool outcome) { saved = outcome; });
    stall = tl::bench::longestStallUntil([&] { return saved.has_value(); });
    std::cout << "saving " << frameCount << " frames to a new package: " << clock.elapsed() << " ms ("
              << (*saved ? "saved" : "failed") << "), longest GUI-thread stall " << stall << " ms\n";

    fs::remove_all(folder);
    return 0;
}
