/*
 * Tests for finding the command-line program that the daily refresh runs, and for the systemd
 * units and autostart entry that start it. `FakeHome` provides the folders and a command runner;
 * setting `home.answer` sets the runner's reply, and `home.commands` records what was run.
 * `RefreshSchedule::state()` is checked for a missing or non-executable program and for a failed
 * last run. The awkward-path tests feed the generated text back through `systemd-analyze`, when it
 * is installed, and through GLib's key-file and shell parsers, confirming the path read back is
 * exactly the program's path.
 */
#include "DesktopTestSupport.h"
#include "desktop/LaunchWords.h"
#include "desktop/RefreshSchedule.h"
#include "support/TestImageFiles.h"

#include <gtest/gtest.h>
#if defined(TL_TEST_HAS_GIO_UNIX)
#include <gio/gdesktopappinfo.h>
#endif
#include <glib.h>

#include <cstdio>
#include <cstdlib>

namespace tl {
namespace {

namespace fs = std::filesystem;
using namespace desktop;

// Writes a shebang and grants the owner read, write and execute, so the file counts as an
// executable program.
void makeProgram(const fs::path& file)
{
    fs::create_directories(file.parent_path());
    test::writeBytes(file, "#!/bin/sh\n");
    fs::permissions(file, fs::perms::owner_all);
}

// Builds an environment holding only `PATH`, which `findRefreshProgram` searches when no program
// sits beside the given one.
FixedEnvironment withPath(const std::string& path)
{
    return FixedEnvironment(std::map<std::string, std::string, std::less<>> { { "PATH", path } });
}

TEST(RefreshProgram, TheCommandLineIsFoundWhereverItIsAndItsRealPathIsWritten)
{
    const test::ScratchFolder scratch;
    const fs::path cli = scratch.path / "build/cli/tidelumine-cli";
    const fs::path window = scratch.path / "build/shell/tidelumine";
    makeProgram(cli);
    makeProgram(window);
    makeProgram(scratch.path / "installed/bin/tidelumine");
    makeProgram(scratch.path / "installed/bin/tidelumine-cli");
    makeProgram(scratch.path / "elsewhere/tidelumine-cli");
    fs::create_directories(scratch.path / "linked");
    fs::create_symlink(scratch.path / "installed/bin/tidelumine-cli", scratch.path / "linked/tidelumine-cli");
    // A file named like the program but without the execute bit, to be passed over.
    test::writeBytes(scratch.path / "plain/tidelumine-cli", "not executable");

    // The window in a build tree, the command line itself, an installed window, and one reached through PATH.
    EXPECT_EQ(findRefreshProgram(window, withPath("")), cli);
    // Given the command-line program itself, the lookup returns it.
    EXPECT_EQ(findRefreshProgram(cli, withPath("")), cli);
    // An installed window finds the program beside it in bin, ahead of the copy reachable through
    // `PATH`.
    EXPECT_EQ(
        findRefreshProgram(scratch.path / "installed/bin/tidelumine", withPath((scratch.path / "elsewhere").string())),
        scratch.path / "installed/bin/tidelumine-cli");
    // No program sits beside the moved window. "relative" is skipped and plain's copy is not
    // executable, so the link in linked is used. The result is the link's target, not the link.
    EXPECT_EQ(findRefreshProgram(scratch.path / "moved/tidelumine",
                  withPath("relative:" + (scratch.path / "plain").string() + ":" + (scratch.path / "linked").string())),
        scratch.path / "installed/bin/tidelumine-cli");
    // With only a non-executable candidate, nothing is found.
    EXPECT_EQ(findRefreshProgram(scratch.path / "moved/tidelumine", withPath((scratch.path / "plain").string())),
        std::nullopt);
    // A relative PATH entry means another folder wherever the timer starts: it is passed over.
    EXPECT_EQ(findRefreshProgram(scratch.path / "moved/tidelumine",
                  withPath(fs::relative(scratch.path / "elsewhere", fs::current_path()).string())),
        std::nullopt);
}

TEST(RefreshProgram, NoTimerIsSetWithoutAProgramAndTheStatusSaysWhenItsProgramIsGoneOrItsLastRunFailed)
{
    test::FakeHome home;
    home.plantUserManager();
    ScheduleFolders none = home.folders;
    none.program.reset();
    // Without a program path, starting is refused, the error names tidelumine-cli, and neither
    // unit file is written.
    RefreshSchedule without(none, [](const std::vector<std::string>&) { return ProgramRun { 0, "" }; });
    const auto refused = without.startDailyRefresh();
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().text.find("tidelumine-cli"), std::string::npos) << refused.error().text;
    EXPECT_FALSE(fs::exists(without.serviceFile()) || fs::exists(without.timerFile()));

    ASSERT_TRUE(home.schedule.startDailyRefresh());
    // The fake runner answers "success", so state reports a timer that is not enabled and names
    // the timer file. The last command recorded is the `systemctl show` query for the service's
    // result.
    home.answer = { 0, "Result=success\nExecMainStatus=0\n" };
    EXPECT_EQ(home.schedule.state(), "systemd user timer, not enabled (" + home.schedule.timerFile().string() + ")");
    EXPECT_EQ(home.commands.back(),
        (std::vector<std::string> { "systemctl", "--user", "show", "tidelumine-wallpaper-refresh.service", "--property",
            "Result", "--property", "ExecMainStatus" }));

    // Every command now exits with status 1, so the start fails at the first reload step and
    // quotes that command.
    home.answer = { 1, "" };
    const auto failed = home.schedule.startDailyRefresh();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text, "\"systemctl --user daemon-reload\" failed.");

    // A non-success result and its status number are copied into the state text.
    home.answer = { 0, "Result=exit-code\nExecMainStatus=203\n" };
    EXPECT_NE(home.schedule.state().find("its last run failed (exit-code, status 203)"), std::string::npos);

    // Moved away, or left without its execute bit.
    home.answer = { 0, "Result=success\n" };
    // Removing the execute bit is enough for state to call the program gone or not executable.
    fs::permissions(*home.folders.program, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_NE(home.schedule.state().find("is gone or not executable"), std::string::npos) << home.schedule.state();
    fs::rename(*home.folders.program, home.scratch.path / "bin/moved");
    // After the move, state still quotes the recorded path.
    EXPECT_NE(home.schedule.state().find("\"" + home.folders.program->string() + "\", is gone"), std::string::npos);

    // The autostart entry is checked the same way, and the timer's last run is asked only of a
    // running manager.
    test::FakeHome noManager;
    // Without a running user manager, the start goes through the autostart entry.
    ASSERT_TRUE(noManager.schedule.startDailyRefresh());
    EXPECT_EQ(noManager.schedule.state().find("is gone"), std::string::npos);
    fs::create_directories(noManager.schedule.timerFile().parent_path());
    // Copying in the other home's units makes state describe a timer, which takes precedence over
    // the autostart entry.
    test::writeBytes(noManager.schedule.timerFile(), test::readBytes(home.schedule.timerFile()));
    test::writeBytes(noManager.schedule.serviceFile(), test::readBytes(home.schedule.serviceFile()));
    EXPECT_EQ(noManager.schedule.state().rfind("systemd user timer, not enabled", 0), 0u);
    EXPECT_TRUE(noManager.commands.empty());
    fs::remove(noManager.schedule.timerFile());
    fs::remove(*noManager.folders.program);
    EXPECT_NE(noManager.schedule.state().find("is gone or not executable"), std::string::npos);
}

// Program paths each file must carry through its own escaping.
const char* const kAwkwardFolders[] = { "my tools", "100%", "50%a", "back\\slash", "quote\"d", "it's", "$HOME", "${x}",
    "semi;colon", "tick`s", "caf\xc3\xa9" };

// Runs a shell command with stderr merged into stdout and returns everything it printed, read in
// chunks of up to 511 bytes. If `popen` fails, it returns an empty string.
std::string said(const std::string& command)
{
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    std::string text;
    char buffer[512];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe))
        text += buffer;
    if (pipe) pclose(pipe);
    return text;
}

TEST(RefreshProgram, TheUnitNamesAwkwardProgramPathsAsSystemdReadsThem)
{
    // Whether `systemd-analyze` is installed decides whether the units are also checked by systemd
    // itself.
    bool verifies = std::system("command -v systemd-analyze >/dev/null 2>&1") == 0;
    const test::ScratchFolder scratch;
    const fs::path timer = scratch.path / "tidelumine-wallpaper-refresh.timer";
    const fs::path service = scratch.path / "tidelumine-wallpaper-refresh.service";
    test::writeBytes(timer, refreshTimerUnit());
    for (const char* folder : kAwkwardFolders) {
        SCOPED_TRACE(folder);
        const fs::path program = scratch.path / folder / "tidelumine-cli";
        makeProgram(program);
        const auto unit = refreshServiceUnit(program);
        // Any double quote, single quote or backslash in the path makes the unit be refused.
        if (std::string_view(folder).find_first_of("\"'\\") != std::string_view::npos) {
            // systemd refuses such a program's path however it is escaped.
            ASSERT_FALSE(unit);
            EXPECT_NE(unit.error().text.find("quote or a backslash"), std::string::npos);
            continue;
        }
        ASSERT_TRUE(unit) << unit.error().text;
        test::writeBytes(service, unit.value());
        // Skips the ten characters of "ExecStart=" so `firstUnitExecWord` parses the command as
        // the unit holds it.
        const std::string line = unit.value().substr(unit.value().find("ExecStart=") + 10);
        EXPECT_EQ(firstUnitExecWord(line), program.string());
        if (!verifies) continue;
        // systemd checks that the program it read is an executable file: only the exact path is.
        const std::string told = said("systemd-analyze verify '" + timer.string() + "' '" + service.string() + "'");
        // Where no manager can start, the rest still checks the words and the refusals.
        if (told.find("Failed to initialize manager") != std::string::npos) {
            // A manager that cannot start here switches verification off for the remaining
            // folders.
            verifies = false;
            continue;
        }
        // Empty output means systemd accepted both units and found the program's exact path.
        EXPECT_EQ(told, "");
    }
    // A newline, a tab and the invalid UTF-8 byte 0xff are each refused with "cannot hold".
    for (const std::string& refused : { std::string("new\nline"), std::string("tab\there"), std::string("bad\xff") }) {
        const auto unit = refreshServiceUnit(scratch.path / refused / "tidelumine-cli");
        ASSERT_FALSE(unit);
        EXPECT_NE(unit.error().text.find("cannot hold"), std::string::npos);
    }
}

TEST(RefreshProgram, TheAutostartEntryNamesAwkwardProgramPathsAsGLibReadsThem)
{
    const test::ScratchFolder scratch;
    const fs::path entry = scratch.path / "tidelumine-wallpaper-refresh.desktop";
    for (const char* folder : kAwkwardFolders) {
        SCOPED_TRACE(folder);
        const fs::path program = scratch.path / folder / "tidelumine-cli";
        makeProgram(program);
        const auto text = refreshAutostartEntry(program);
        // Any '%' in the path makes the entry be refused, whatever its position.
        if (std::string_view(folder).find('%') != std::string_view::npos) {
            // GLib looks for the program before it expands "%%", so no escape reaches it.
            ASSERT_FALSE(text);
            EXPECT_NE(text.error().text.find("\"%\""), std::string::npos);
            continue;
        }
        ASSERT_TRUE(text) << text.error().text;
        test::writeBytes(entry, text.value());
        // Skips the five characters of "Exec=" so `firstDesktopExecWord` parses the raw value.
        const std::string line = text.value().substr(text.value().find("Exec=") + 5);
        EXPECT_EQ(firstDesktopExecWord(line), program.string());

        // Loads the entry as GLib does; `g_key_file_get_string` undoes the key-file escaping
        // before the shell-style split.
        g_autoptr(GKeyFile) keys = g_key_file_new();
        ASSERT_TRUE(g_key_file_load_from_file(keys, entry.c_str(), G_KEY_FILE_NONE, nullptr));
        g_autofree gchar* exec = g_key_file_get_string(keys, "Desktop Entry", "Exec", nullptr);
        ASSERT_NE(exec, nullptr);
        gint count = 0;
        g_auto(GStrv) words = nullptr;
        ASSERT_TRUE(g_shell_parse_argv(exec, &count, &words, nullptr)) << exec;
        // The command splits into three words: the program's path followed by two more.
        ASSERT_EQ(count, 3);
        EXPECT_EQ(std::string(words[0]), program.string());
#if defined(TL_TEST_HAS_GIO_UNIX)
        // Where GIO is built in, GLib's own desktop-entry loader must also accept the file; it
        // returns null for an entry it rejects.
        g_autoptr(GDesktopAppInfo) info = g_desktop_app_info_new_from_filename(entry.c_str());
        EXPECT_NE(info, nullptr) << "GLib refused the entry";
#endif
    }
    // A newline in the path is refused for the autostart entry too.
    EXPECT_FALSE(refreshAutostartEntry(scratch.path / "new\nline" / "tidelumine-cli"));
}

} // namespace
} // namespace tl
