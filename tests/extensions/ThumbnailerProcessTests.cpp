/*
 * Runs the thumbnailer program as a child process and checks how it exits and what it writes. The
 * checks cover which frame of a record it picks, its exit codes and messages for packages it
 * cannot use, how it sizes the thumbnail, and how it treats bad arguments and an unwritable output
 * path. The parameterised suites take their cases from the choiceCases and failureCases tables,
 * and PrintTo gives each case its name field in test output. Output files go outside the package
 * so that a failing run can be checked for having written nothing.
 */
#include "PackageBuilder.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QFile>
#include <QImage>
#include <QProcess>

namespace tl::testing {
namespace {

struct ProcessRun {
    int exitCode;
    QString errors;
};

// Waits up to 30 seconds. EXPECT is used rather than ASSERT, so a run that does not finish is
// reported while its exit code and stderr are still returned.
ProcessRun runThumbnailer(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(TIDELUMINE_THUMBNAILER), arguments);
    EXPECT_TRUE(process.waitForFinished(30000));
    return { process.exitCode(), QString::fromUtf8(process.readAllStandardError()) };
}

// The frames a choice test offers: entry i is drawn in colours[i].
const QColor colours[] = { Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan };

struct ChoiceCase {
    const char* name;
    const char* images; // the "images" array
    int chosen; // the entry whose colour the thumbnail shows
};
void PrintTo(const ChoiceCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

// The cases imply this rule: take the first key frame with altitude above 0, where an entry
// without isTween counts as a key frame. If there is none, take the first key frame; if there are
// only tweens, take the first entry. For the first case, altitudes -18, -6, 0, 20 and 40 give
// entry 3, because 0 is not daytime.
const ChoiceCase choiceCases[] = {
    { "FirstDaytimeKeyFrameAfterNightFrames",
        R"([{"fileName":"0.png","altitude":-18},{"fileName":"1.png","altitude":-6},{"fileName":"2.png","altitude":0},
            {"fileName":"3.png","altitude":20},{"fileName":"4.png","altitude":40}])",
        3 },
    { "AltitudeZeroIsNotDaytime", R"([{"fileName":"0.png","altitude":0},{"fileName":"1.png","altitude":0.5}])", 1 },
    { "DaytimeTweensDoNotCount",
        R"([{"fileName":"0.png","altitude":30,"isTween":true},{"fileName":"1.png"},{"fileName":"2.png","altitude":5}])",
        2 },
    { "FirstKeyFrameWhenAllAreBelowTheHorizon",
        R"([{"fileName":"0.png","isTween":true},{"fileName":"1.png","altitude":-3},{"fileName":"2.png","altitude":-1}])",
        1 },
    { "FirstEntryOfTweensOnly",
        R"([{"fileName":"0.png","isTween":true,"altitude":50},{"fileName":"1.png","isTween":true,"altitude":60}])", 0 },
};

class ThumbnailChoiceTest : public ::testing::TestWithParam<ChoiceCase> { };

// Each frame is a solid colour, so any single pixel of the 32-pixel thumbnail tells which entry
// was drawn.
TEST_P(ThumbnailChoiceTest, DrawsTheChosenFrame)
{
    PackageBuilder package;
    package.record(QByteArray(R"({"version":"1.0","mode":"time","images":)") + GetParam().images + "}");
    // All five files exist whatever the record names, so a wrong choice still produces a
    // thumbnail, just in the wrong colour.
    for (int i = 0; i < 5; ++i)
        package.frame(QStringLiteral("%1.png").arg(i), colours[i]);
    const QString output = package.outside() + QStringLiteral("/thumb.png");

    ASSERT_EQ(runThumbnailer({ QStringLiteral("-s"), QStringLiteral("32"), package.path(), output }).exitCode, 0);
    const QImage thumbnail(output);
    ASSERT_FALSE(thumbnail.isNull());
    EXPECT_EQ(thumbnail.pixelColor(10, 10), colours[GetParam().chosen]);
}

// The name generator uses each case's name field, which is why those names are plain CamelCase
// identifiers.
INSTANTIATE_TEST_SUITE_P(Records, ThumbnailChoiceTest, ::testing::ValuesIn(choiceCases),
    [](const auto& testCase) { return std::string(testCase.param.name); });

struct FailureCase {
    const char* name;
    const char* record; // none: no project.json
    int exitCode;
    const char* message;
};
void PrintTo(const FailureCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

// The exit codes are 1 when project.json is absent or unreadable, 2 when there are no images, and
// 3 when the chosen frame cannot be read. In ChosenFrameMissing, gone.png is chosen because its
// altitude of 10 is daytime, and the existing day.png is never tried.
const FailureCase failureCases[] = {
    { "NoRecord", nullptr, 1,
        "not a project package (a folder holding a readable project.json); this program makes thumbnails of projects "
        "only" },
    { "UnreadableRecord", R"({"images":[{"fileName":"day.png","isTween":"yes"}]})", 1,
        "not a project package (a folder holding a readable project.json); this program makes thumbnails of projects "
        "only" },
    { "ImagesAbsent", R"({"version":"1.0"})", 2, "the project holds no images" },
    { "ImagesEmpty", R"({"images":[]})", 2, "the project holds no images" },
    // Other frames exist, but only the chosen one is tried.
    { "ChosenFrameMissing", R"({"images":[{"fileName":"gone.png","altitude":10},{"fileName":"day.png"}]})", 3,
        "the project's chosen frame cannot be read as a picture" },
    { "ChosenFrameNotAnImage", R"({"images":[{"fileName":"notes.png"}]})", 3,
        "the project's chosen frame cannot be read as a picture" },
    { "EscapeByParentFolder", R"({"images":[{"fileName":"../cover.png"}]})", 3,
        "the project's chosen frame cannot be read as a picture" },
    { "EscapeBySymlink", R"({"images":[{"fileName":"link.png"}]})", 3,
        "the project's chosen frame cannot be read as a picture" },
};

class ThumbnailFailureTest : public ::testing::TestWithParam<FailureCase> { };

TEST_P(ThumbnailFailureTest, ExitsWithTheErrorCodeAndWritesNothing)
{
    PackageBuilder package;
    // A null record leaves the package without a project.json.
    if (GetParam().record) package.record(GetParam().record);
    package.frame(QStringLiteral("day.png"), Qt::red).file(QStringLiteral("images/notes.png"), "plain text");
    // Real pictures beside the images folder and beside the package, reachable only by escaping.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    // cover.png sits at the package root, reachable only as "../cover.png" from the images folder.
    // outside.png sits beside the package and is reached only through the link.png symlink.
    picture.save(package.path() + QStringLiteral("/cover.png"));
    picture.save(package.outside() + QStringLiteral("/outside.png"));
    package.symlink(QStringLiteral("images/link.png"), package.outside() + QStringLiteral("/outside.png"));
    const QString output = package.outside() + QStringLiteral("/thumb.png");

    const ProcessRun run = runThumbnailer({ package.path(), output });
    EXPECT_EQ(run.exitCode, GetParam().exitCode);
    // The whole trimmed stderr must equal "tidelumine-thumbnailer: ", the package path, ": " and
    // the message, with nothing else.
    EXPECT_EQ(run.errors.trimmed(),
        QStringLiteral("tidelumine-thumbnailer: %1: %2").arg(package.path(), QString::fromUtf8(GetParam().message)));
    // The output file must be absent in every failure case.
    EXPECT_FALSE(QFile::exists(output));
}

INSTANTIATE_TEST_SUITE_P(Packages, ThumbnailFailureTest, ::testing::ValuesIn(failureCases),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(ThumbnailerSize, FitsWithinTheSquareKeepingAspectAndNeverEnlarges)
{
    struct Case {
        QStringList sizeOption;
        QSize source;
        QSize thumbnail;
    };
    // Each source is fitted inside a square of the given side and only ever shrunk. 400 x 200 at
    // 128 gives 128 x 64, 150 x 600 gives 32 x 128, and 100 x 50 at 512 stays unchanged. With no
    // -s the side is 256, so 1024 x 768 becomes 256 x 192.
    const Case cases[] = {
        { { QStringLiteral("-s"), QStringLiteral("128") }, { 400, 200 }, { 128, 64 } },
        { { QStringLiteral("-s"), QStringLiteral("128") }, { 150, 600 }, { 32, 128 } },
        { { QStringLiteral("-s"), QStringLiteral("512") }, { 100, 50 }, { 100, 50 } },
        { {}, { 1024, 768 }, { 256, 192 } },
    };
    for (const Case& c : cases) {
        PackageBuilder package;
        package.recordOfFrames({ QStringLiteral("frame.png") })
            .frame(QStringLiteral("frame.png"), Qt::darkCyan, c.source);
        const QString output = package.outside() + QStringLiteral("/thumb.png");
        ASSERT_EQ(runThumbnailer(c.sizeOption + QStringList { package.path(), output }).exitCode, 0);
        EXPECT_EQ(QImage(output).size(), c.thumbnail) << c.source.width() << "x" << c.source.height();
    }
}

TEST(ThumbnailerSize, HeicFrameBecomesAThumbnail)
{
    PackageBuilder package;
    // heicFrame reports false when no HEIC file can be made, and the test then skips. Fitting 640
    // x 360 into 64 gives 64 x 36.
    if (!package.heicFrame(QStringLiteral("frame.heic"), QColor(30, 60, 200), { 640, 360 }))
        GTEST_SKIP() << "no HEVC encoder to make a HEIC frame";
    package.recordOfFrames({ QStringLiteral("frame.heic") });
    const QString output = package.outside() + QStringLiteral("/thumb.png");
    ASSERT_EQ(runThumbnailer({ QStringLiteral("-s"), QStringLiteral("64"), package.path(), output }).exitCode, 0);
    EXPECT_EQ(QImage(output).size(), QSize(64, 36));
}

TEST(ThumbnailerArguments, WrongCallsAreUsageErrors)
{
    // The calls are no arguments, one argument, three arguments, a zero size, a size that is not a
    // number, and -s swallowing "package" as its value so that only one path is left.
    const QStringList calls[] = {
        {},
        { QStringLiteral("package") },
        { QStringLiteral("package"), QStringLiteral("out.png"), QStringLiteral("extra") },
        { QStringLiteral("-s"), QStringLiteral("0"), QStringLiteral("package"), QStringLiteral("out.png") },
        { QStringLiteral("-s"), QStringLiteral("big"), QStringLiteral("package"), QStringLiteral("out.png") },
        { QStringLiteral("-s"), QStringLiteral("package"), QStringLiteral("out.png") },
    };
    for (const QStringList& call : calls) {
        const ProcessRun run = runThumbnailer(call);
        EXPECT_EQ(run.exitCode, 64) << call.join(u' ').toStdString();
        EXPECT_TRUE(run.errors.startsWith(QStringLiteral("usage: tidelumine-thumbnailer"))) << run.errors.toStdString();
    }
}

TEST(ThumbnailerOutput, UnwritableOutputIsAFailure)
{
    PackageBuilder package;
    package.recordOfFrames({ QStringLiteral("frame.png") }).frame(QStringLiteral("frame.png"), Qt::red);
    const ProcessRun run
        = runThumbnailer({ package.path(), package.outside() + QStringLiteral("/no/such/folder/thumb.png") });
    EXPECT_EQ(run.exitCode, 73);
    EXPECT_TRUE(run.errors.contains(QStringLiteral("cannot write")));
}

} // namespace
} // namespace tl::testing
