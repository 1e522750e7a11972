// Prints what a library of 300 photographs costs: importing them (off the GUI thread, with the
// longest stall the GUI thread saw meanwhile), decoding their thumbnails, drawing the grid and
// rebuilding the rows after a reorder.
#include "app/state/AppState.h"
#include "app/state/AppUIState.h"
#include "bench/ui/GuiStall.h"
#include "generation/GenerationServices.h"
#include "platform/Defaults.h"
#include "platform/http/CurlTransport.h"
#include "ui/library/ImageImporter.h"
#include "ui/library/ImagesLibraryView.h"
#include "ui/library/LibraryContext.h"
#include "ui/library/TimelineListModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QListView>

#include <filesystem>
#include <iostream>

namespace {

// The bench writes this many files, labels its results with this number, and ends the import wait
// once the state holds one image per written file.
constexpr int imageCount = 300;

// Returns the paths in the order the files were written, so index i names the picture filled with
// hue i.
std::vector<std::filesystem::path> writePhotographs(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    QImage picture(1920, 1080, QImage::Format_RGB32);
    for (int i = 0; i < imageCount; ++i) {
        // The hue is i % 360, so with 300 pictures every file has a different flat colour.
        picture.fill(QColor::fromHsv(i % 360, 160, 200));
        const auto path = folder / ("photo-" + std::to_string(i) + ".jpg");
        picture.save(QString::fromStdString(path.string()), "JPG", 85);
        files.push_back(path);
    }
    return files;
}

} // namespace

int main(int argc, char** argv)
{
    // This is set before QApplication is constructed, because Qt reads the platform choice at
    // construction.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Each run uses the same folder, so files of the same name from an earlier run are
    // overwritten; the folder is removed at the end.
    const auto folder = std::filesystem::temp_directory_path() / "tidelumine-library-bench";
    std::filesystem::create_directories(folder);
    const auto files = writePhotographs(folder);

    tl::InMemoryDefaults defaults;
    tl::AppState state(defaults);
    tl::AppUIState ui(defaults);
    tl::CurlTransport transport;
    tl::GenerationServices generation(transport, defaults, tl::processEnvironment());
    QWidget sheetHost;
    tl::ui::LibraryContext context(state, ui, sheetHost, generation);
    // Both callbacks are no-ops.
    tl::ui::ImagesLibraryView library(
        context, [] {}, [] {});
    // The view is resized and shown so the grid has a viewport size to lay out and draw.
    library.resize(1200, 800);
    library.show();

    QElapsedTimer clock;
    clock.start();
    // The clock covers both the import call and the wait that follows it.
    library.importer().import(files);
    qint64 stall = tl::bench::longestStallUntil([&] { return state.images.get().size() == files.size(); });
    std::cout << "import of " << imageCount << " 1920x1080 JPEGs: " << clock.elapsed()
              << " ms, longest GUI-thread stall " << stall << " ms\n";

    clock.restart();
    auto& model = library.model();
    int loaded = 0;
    // loaded survives between polls, so each poll resumes at the first row still without a
    // thumbnail instead of rescanning. Rows are counted strictly in order.
    stall = tl::bench::longestStallUntil([&] {
        while (loaded < model.rowCount() && !model.thumbnail(loaded).isNull())
            ++loaded;
        return loaded == model.rowCount();
    });
    std::cout << "thumbnails of " << imageCount << " images: " << clock.elapsed() << " ms, longest stall " << stall
              << " ms\n";

    clock.restart();
    constexpr int frames = 20;
    // The 20 grabs are averaged, and the division is done in double so fractions of a millisecond
    // show.
    for (int i = 0; i < frames; ++i)
        library.gridView().viewport()->grab();
    std::cout << "drawing the visible grid: " << static_cast<double>(clock.elapsed()) / frames << " ms a frame\n";

    clock.restart();
    // Only the work done before mutate returns is timed.
    state.images.mutate([](std::vector<tl::WallpaperImage>& images) { std::ranges::reverse(images); });
    std::cout << "rebuilding rows and selection after a reorder: " << clock.elapsed() << " ms\n";

    std::filesystem::remove_all(folder);
    return 0;
}
