#pragma once

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tl::test {

// Switches the C library to the German locale (decimal comma) while it lives: the machine's own
// when it has one, else one generated into the build tree (TIDELUMINE_TEST_LOCALE_DIR), never into
// the system's locale archive. Tests that must prove locale independence skip only when even that
// fails. Use: `GermanLocale german; if (!german.active()) GTEST_SKIP() << german.why();`
class GermanLocale {
public:
    GermanLocale()
        : previous_(std::setlocale(LC_ALL, nullptr))
    {
        if (switchToGerman()) {
            active_ = true;
            return;
        }
        // ctest generates the locale once before these tests (the suite's set-up). Run by
        // hand, tests in several processes may find it missing at once: one lock across processes
        // lets one of them generate it while the others wait, instead of reading a half-written
        // locale and skipping.
        const std::string folder = TIDELUMINE_TEST_LOCALE_DIR;
        const int lock = ::open((folder + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (lock >= 0) ::flock(lock, LOCK_EX);
        // Generated before the first try: the C library remembers a locale it did not find.
        if (::access((folder + "/de_DE.UTF-8").c_str(), F_OK) != 0) generate(folder);
        active_ = switchToGerman(folder.c_str());
        if (lock >= 0) ::close(lock);
    }
    ~GermanLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    GermanLocale(const GermanLocale&) = delete;
    GermanLocale& operator=(const GermanLocale&) = delete;

    bool active() const { return active_; }
    static const char* why()
    {
        return "de_DE.UTF-8 is not installed and `localedef -i de_DE -f UTF-8` could not write it into the "
               "build tree (needs the locales package)";
    }

private:
    // From `folder` when given: glibc reads LOCPATH at each setlocale, and the variable is put back
    // at once, so nothing started later inherits it.
    static bool switchToGerman(const char* folder = nullptr)
    {
        const char* inherited = std::getenv("LOCPATH");
        const std::string previousPath = inherited ? inherited : "";
        if (folder) ::setenv("LOCPATH", folder, 1);
        // A locale that did not take, or that still writes a point, would prove nothing.
        const bool german
            = std::setlocale(LC_ALL, "de_DE.UTF-8") && std::strcmp(std::localeconv()->decimal_point, ",") == 0;
        if (folder && inherited) ::setenv("LOCPATH", previousPath.c_str(), 1);
        if (folder && !inherited) ::unsetenv("LOCPATH");
        return german;
    }
    static void generate(const std::string& folder)
    {
        const std::string command
            = "mkdir -p '" + folder + "' && localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' >/dev/null 2>&1";
        [[maybe_unused]] const int status = std::system(command.c_str());
    }

    std::string previous_;
    bool active_ = false;
};

} // namespace tl::test
