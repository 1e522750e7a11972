/*
 * Tests QSettingsDefaults over an INI file in a temporary folder. Typed values set through one
 * instance must read back through a fresh instance on the same file, keep their type before
 * anything is written, and removals must persist. A shared multi-threaded write check also runs
 * against one store. For a FIFO, a link to a device, a huge file or a folder planted at the path,
 * the store must start from defaults, log the path and leave the planted entry in place.
 */
#include "platform/qt/QSettingsDefaults.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace tl {
namespace {

using namespace std::string_literals;

// open() makes a new store on the same file each time, so separate calls stand for separate runs
// of the program.
class QSettingsDefaultsTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    const QString file = folder.filePath("settings.ini");

    std::unique_ptr<QSettingsDefaults> open() const { return std::make_unique<QSettingsDefaults>(file); }
};

// The s suffix keeps the leading NUL and everything after it; NUL, high bytes, line breaks, a
// backslash and the @ByteArray() marker text only round-trip if stored as raw data.
const std::string kBinary = "\0\x01\xff\x80@ByteArray()\n\r\\x00="s;

TEST_F(QSettingsDefaultsTest, ValuesSurviveReopening)
{
    ASSERT_TRUE(folder.isValid());
    {
        const auto defaults = open();
        defaults->set("plain", "hello world"s);
        defaults->set("tricky", "@Invalid(), \"quoted\" ; comma, 12"s);
        defaults->set("unicode", "Zoë – 東京"s);
        defaults->set("empty", ""s);
        defaults->set("flagOn", true);
        defaults->set("flagOff", false);
        // This is 2^53 + 1, which a double cannot hold exactly, so it survives only if kept as a
        // 64-bit integer.
        defaults->set("big", std::int64_t { 9007199254740993 });
        defaults->set("negative", std::int64_t { -12 });
        // 0.1 + 0.2 is not exactly 0.3, so exact equality on reread needs every bit of the double
        // kept.
        defaults->set("ratio", 0.1 + 0.2);
        defaults->set("blob", DefaultsData { kBinary });
        defaults->set("Group/nested", "inside"s);
    }
    ASSERT_TRUE(QFileInfo::exists(file));

    const auto reopened = open();
    EXPECT_EQ(reopened->string("plain"), "hello world");
    EXPECT_EQ(reopened->string("tricky"), "@Invalid(), \"quoted\" ; comma, 12");
    EXPECT_EQ(reopened->string("unicode"), "Zoë – 東京");
    EXPECT_EQ(reopened->string("empty"), "");
    EXPECT_EQ(reopened->boolean("flagOn"), true);
    EXPECT_EQ(reopened->boolean("flagOff"), false);
    EXPECT_EQ(reopened->integer("big"), 9007199254740993);
    EXPECT_EQ(reopened->integer("negative"), -12);
    EXPECT_EQ(reopened->real("ratio"), 0.1 + 0.2);
    EXPECT_EQ(reopened->data("blob"), DefaultsData { kBinary });
    EXPECT_EQ(reopened->string("Group/nested"), "inside");
    // A key never written yields an empty value.
    EXPECT_FALSE(reopened->value("never written"));
}

TEST_F(QSettingsDefaultsTest, ValuesKeepTheirTypeBeforeBeingWritten)
{
    const auto defaults = open();
    defaults->set("flag", true);
    defaults->set("count", std::int64_t { 7 });
    defaults->set("ratio", 2.5);
    defaults->set("blob", DefaultsData { kBinary });
    // value() must return the variant alternative that was set, not text to be converted later.
    EXPECT_EQ(defaults->value("flag"), Defaults::Value { true });
    EXPECT_EQ(defaults->value("count"), Defaults::Value { std::int64_t { 7 } });
    EXPECT_EQ(defaults->value("ratio"), Defaults::Value { 2.5 });
    EXPECT_EQ(defaults->value("blob"), Defaults::Value { DefaultsData { kBinary } });
}

TEST_F(QSettingsDefaultsTest, RemovalSurvivesReopening)
{
    {
        const auto defaults = open();
        defaults->set("kept", "yes"s);
        defaults->set("dropped", std::int64_t { 1 });
    }
    {
        const auto defaults = open();
        // Removed in a second instance and checked both there and in a third.
        defaults->remove("dropped");
        EXPECT_FALSE(defaults->value("dropped"));
    }
    const auto reopened = open();
    EXPECT_FALSE(reopened->value("dropped"));
    EXPECT_EQ(reopened->string("kept"), "yes");
}

} // namespace
} // namespace tl

#include "support/DefaultsHammer.h"

namespace tl {
namespace {

TEST_F(QSettingsDefaultsTest, OneStoreTakesWritesFromSeveralThreads)
{
    ASSERT_TRUE(folder.isValid());
    const auto defaults = open();
    testing::hammerFromSeveralThreads(*defaults);
}

} // namespace
} // namespace tl

#include "support/LogRecorder.h"
#include "support/PlantedFiles.h"

namespace tl {
namespace {

class PlantedSettingsTest : public QSettingsDefaultsTest, public ::testing::WithParamInterface<testing::Planted> { };

// A settings file that is no settings file anyone wrote is not read: the settings start from their
// defaults for this run, the log says why, and what was planted stays as it was.
TEST_P(PlantedSettingsTest, StartFromTheirDefaultsAndSaySo)
{
    ASSERT_TRUE(folder.isValid());
    // Plants the chosen kind of entry at the settings path before any store opens it.
    const std::filesystem::path path = file.toStdString();
    ASSERT_TRUE(testing::plant(path, GetParam()));
    const testing::LogRecorder logs;
    std::unique_ptr<QSettingsDefaults> defaults;
    // Opening must not block, as reading from a FIFO with no writer would.
    testing::endsWithoutHanging([&] { defaults = open(); });
    EXPECT_TRUE(defaults->startedFromDefaults());
    EXPECT_FALSE(defaults->value("theme"));
    defaults->set("theme", "dark"s);
    // Writes still work in memory for this run even though, per the log, they are not kept.
    defaults->synchronize();
    EXPECT_EQ(defaults->string("theme"), "dark");
    EXPECT_TRUE(logs.anyStartsWith("The settings start from their defaults and are not kept: “" + path.string()));
    // symlink_status looks at a planted link itself, not its target; the entry must still exist.
    const auto kind = std::filesystem::symlink_status(path).type();
    EXPECT_NE(kind, std::filesystem::file_type::not_found);
    if (GetParam() == testing::Planted::hugeFile) {
        // 8 << 30 bytes is 8 GiB; an unchanged size shows the file was neither truncated nor
        // rewritten.
        EXPECT_EQ(std::filesystem::file_size(path), std::uintmax_t { 8 } << 30);
    }
}

INSTANTIATE_TEST_SUITE_P(Planted, PlantedSettingsTest,
    ::testing::Values(
        testing::Planted::fifo, testing::Planted::linkToDevice, testing::Planted::hugeFile, testing::Planted::folder),
    testing::plantedName);

} // namespace
} // namespace tl
