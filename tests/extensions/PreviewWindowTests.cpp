/*
 * Drives the preview window controller against packages built on disk. It checks the title and
 * detail text, the count of frames that decoded, the slideshow's order, wrap and timer, the
 * skipping of frames that are missing or lie outside the images folder, and how many frames are
 * held at once on a long timeline. Tests call preparePreviewOfFile and wait for framesLoaded
 * before reading any state, then step the show by hand with advanceSlide. A last test runs the
 * quick-look program with the wrong arguments.
 */
#include "PackageBuilder.h"
#include "support/HangLimit.h"
#include "support/PeakMemory.h"

#include "extensions/preview/PreviewViewController.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

namespace tl::testing {
namespace {

using preview::PreviewViewController;

// Shows the package and waits until every frame that decodes has arrived.
void showLoaded(PreviewViewController& preview, const QString& packagePath)
{
    // The spy has to exist before preparePreviewOfFile is called so that it is already listening
    // when the controller reports its frames. It waits at most hangLimit.
    QSignalSpy loaded(&preview, &PreviewViewController::framesLoaded);
    preview.preparePreviewOfFile(packagePath);
    ASSERT_TRUE(loaded.wait(static_cast<int>(hangLimit.count())));
}

// Returns the package path so that a caller can hand it straight to showLoaded.
QString redThenGreen(PackageBuilder& package)
{
    package.recordOfFrames({ QStringLiteral("a.png"), QStringLiteral("b.png") })
        .frame(QStringLiteral("a.png"), Qt::red)
        .frame(QStringLiteral("b.png"), Qt::green);
    return package.path();
}

// Three entries are named but gone.png has no file. The detail still reports the record's 3
// images, while frameCount counts only the 2 that decoded, and two frames are enough to keep the
// slideshow running.
TEST(PreviewWindow, MissingFramesAreCountedButLeftOutOfTheSlideshow)
{
    PackageBuilder package(QStringLiteral("Lake.vorrind"));
    package.recordOfFrames({ QStringLiteral("a.png"), QStringLiteral("gone.png"), QStringLiteral("c.png") })
        .frame(QStringLiteral("a.png"), Qt::red)
        .frame(QStringLiteral("c.png"), Qt::blue);
    PreviewViewController preview;
    showLoaded(preview, package.path());

    EXPECT_EQ(preview.windowTitle(), QStringLiteral("Lake.vorrind"));
    EXPECT_EQ(preview.title(), QStringLiteral("Lake.vorrind"));
    EXPECT_EQ(preview.detail(), QStringLiteral("Version: 1.0\nMode: time\nImages: 3"));
    EXPECT_EQ(preview.frameCount(), 2);
    EXPECT_TRUE(preview.isSlideShowRunning());
}

// Five entries name two files. Steps 0, 2 and 3 show one.png and steps 1 and 4 show two.png, so
// equal cacheKeys prove that one decoded image is reused for every entry naming the same file.
TEST(PreviewWindow, AFileNamedManyTimesIsDecodedOnce)
{
    PackageBuilder package;
    package
        .recordOfFrames({ QStringLiteral("one.png"), QStringLiteral("two.png"), QStringLiteral("one.png"),
            QStringLiteral("one.png"), QStringLiteral("two.png") })
        .frame(QStringLiteral("one.png"), Qt::red)
        .frame(QStringLiteral("two.png"), Qt::blue);
    PreviewViewController preview;
    showLoaded(preview, package.path());
    QList<qint64> keys;
    for (int step = 0; step < 5; ++step) {
        keys << preview.shownFrame().cacheKey();
        preview.advanceSlide();
    }
    EXPECT_EQ(keys[0], keys[2]);
    EXPECT_EQ(keys[0], keys[3]);
    EXPECT_EQ(keys[1], keys[4]);
    EXPECT_NE(keys[0], keys[1]);
}

// Only a.png decodes, so the show behaves as for a single frame: it shows green and stays still.
TEST(PreviewWindow, AFirstFrameThatDoesNotDecodeIsPassedOver)
{
    PackageBuilder package;
    package.recordOfFrames({ QStringLiteral("gone.png"), QStringLiteral("a.png") })
        .frame(QStringLiteral("a.png"), Qt::green);
    PreviewViewController preview;
    showLoaded(preview, package.path());
    EXPECT_EQ(preview.frameCount(), 1);
    EXPECT_EQ(preview.shownFrame().pixelColor(0, 0), QColor(Qt::green));
    EXPECT_FALSE(preview.isSlideShowRunning());
}

// Distinct files, each decoded again as the show comes round to it: memory stays that of a few
// frames at the window's size however long the timeline is.
TEST(PreviewWindow, ALongTimelineHoldsOnlyAFewFramesAroundTheOneShown)
{
    constexpr int frameTotal = 100;
    PackageBuilder package;
    QStringList names;
    for (int index = 0; index < frameTotal; ++index)
        names << QStringLiteral("frame-%1.png").arg(index);
    package.recordOfFrames(names).frame(names[0], QColor(30, 90, 200), { 1600, 1200 });
    const QString images = package.path() + QStringLiteral("/images/");
    for (int index = 1; index < frameTotal; ++index)
        ASSERT_TRUE(QFile::copy(images + names[0], images + names[index]));

    // Peak resident memory is read before the controller exists, so the growth measured later is
    // charged to the preview.
    const std::int64_t before = test::peakResidentBytes();
    PreviewViewController preview;
    QSignalSpy loaded(&preview, &PreviewViewController::framesLoaded);
    preview.preparePreviewOfFile(package.path());
    ASSERT_TRUE(loaded.wait(static_cast<int>(hangLimit.count())));
    // Far enough round the timeline that every frame of the first window has been let go.
    constexpr int played = 30;
    QSet<int> shown { preview.shownFrameIndex() };
    qsizetype mostHeld = 0;
    QElapsedTimer waited;
    waited.start();
    // The loop stops after 30 distinct indices or when hangLimit runs out. qWait(1) lets the event
    // loop run between steps.
    while (shown.size() < played && waited.elapsed() < hangLimit.count()) {
        preview.advanceSlide();
        shown << preview.shownFrameIndex();
        mostHeld = std::max(mostHeld, preview.heldFrameCount());
        QTest::qWait(1);
    }
    EXPECT_EQ(shown.size(), played);
    EXPECT_EQ(preview.frameCount(), frameTotal);
    // The peak of held frames across every step must stay at 8 or fewer.
    EXPECT_LE(mostHeld, 8);
    // The shown frame is capped at 800 pixels on its longer side, half of the 1600-pixel source.
    EXPECT_LE(std::max(preview.shownFrame().width(), preview.shownFrame().height()), 800);
    // Every frame held at 1600 x 1200 would be 770 MB.
    const std::int64_t growth = test::peakResidentBytes() - before;
    // 300 << 20 is 300 MiB. The message reports the growth in MiB by shifting right by 20.
    EXPECT_LT(growth, std::int64_t { 300 } << 20) << (growth >> 20) << " MB";
}

TEST(PreviewWindow, SlideshowWrapsFromTheLastFrameToTheFirst)
{
    PackageBuilder package;
    PreviewViewController preview;
    showLoaded(preview, redThenGreen(package));

    // With two frames, steps 0, 1 and 2 show indices 0, 1 and 0, so advancing past the last frame
    // returns to the first.
    const QColor expected[] = { Qt::red, Qt::green, Qt::red };
    for (int step = 0; step < 3; ++step) {
        EXPECT_EQ(preview.shownFrameIndex(), step % 2);
        EXPECT_EQ(preview.shownFrame().pixelColor(0, 0), expected[step]);
        preview.advanceSlide();
    }
}

TEST(PreviewWindow, TimerAdvancesTheSlideshow)
{
    PackageBuilder package;
    PreviewViewController preview;
    showLoaded(preview, redThenGreen(package));
    QElapsedTimer waited;
    waited.start();
    // Nothing calls advanceSlide here, so only the controller's own timer can move the index off 0
    // before hangLimit runs out.
    while (preview.shownFrameIndex() == 0 && waited.elapsed() < hangLimit.count())
        QTest::qWait(10);
    EXPECT_EQ(preview.shownFrame().pixelColor(0, 0), QColor(Qt::green));
}

TEST(PreviewWindow, OneFrameIsShownStill)
{
    PackageBuilder package;
    package.recordOfFrames({ QStringLiteral("a.png") }).frame(QStringLiteral("a.png"), Qt::red);
    PreviewViewController preview;
    showLoaded(preview, package.path());
    EXPECT_EQ(preview.frameCount(), 1);
    EXPECT_EQ(preview.shownFrame().pixelColor(0, 0), QColor(Qt::red));
    EXPECT_FALSE(preview.isSlideShowRunning());
}

TEST(PreviewWindow, UnreadableRecordShowsTheMessageAndNoFrame)
{
    PackageBuilder package;
    package.record(R"({"version":3,"images":[{"fileName":"a.png"}]})").frame(QStringLiteral("a.png"), Qt::red);
    PreviewViewController preview;
    // The trailing '/' is deliberate. The title must still be the package name with no empty last
    // segment.
    showLoaded(preview, package.path() + u'/');
    EXPECT_EQ(preview.title(), QStringLiteral("Dunes.vorrind"));
    EXPECT_EQ(preview.detail(), QStringLiteral("Missing or invalid project.json"));
    EXPECT_EQ(preview.frameCount(), 0);
    EXPECT_TRUE(preview.shownFrame().isNull());
}

TEST(PreviewWindow, FramesOutsideTheImagesFolderAreSkipped)
{
    PackageBuilder package;
    package.recordOfFrames({ QStringLiteral("../cover.png"), QStringLiteral("link.png"), QStringLiteral("a.png") })
        .frame(QStringLiteral("a.png"), Qt::green)
        .symlink(QStringLiteral("images/link.png"), package.outside() + QStringLiteral("/outside.png"));
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    picture.save(package.path() + QStringLiteral("/cover.png"));
    picture.save(package.outside() + QStringLiteral("/outside.png"));
    PreviewViewController preview;
    showLoaded(preview, package.path());
    EXPECT_EQ(preview.detail(), QStringLiteral("Version: 1.0\nMode: time\nImages: 3"));
    EXPECT_EQ(preview.frameCount(), 1);
    EXPECT_EQ(preview.shownFrame().pixelColor(0, 0), QColor(Qt::green));
}

TEST(PreviewProgram, WrongCallIsAUsageError)
{
    QProcess process;
    process.start(QStringLiteral(TIDELUMINE_QUICKLOOK), { QStringLiteral("a"), QStringLiteral("b") });
    ASSERT_TRUE(process.waitForFinished(30000));
    // Two arguments are one too many; the program must exit with 64 and print its usage line to
    // stderr.
    EXPECT_EQ(process.exitCode(), 64);
    EXPECT_TRUE(process.readAllStandardError().startsWith("usage: tidelumine-quicklook PACKAGE"));
}

} // namespace
} // namespace tl::testing

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Windows here need no display, even when the test is run by hand.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // InitGoogleTest runs first so that it strips its own flags from argv before Qt sees the
    // arguments.
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
