/*
 * Where the environment lacks OMP_WAIT_POLICY or OMP_NUM_THREADS, chooseOpenMpDefaults starts the
 * same program again through /proc/self/exe with the missing ones added (passive waiting,
 * processorsAllowed() threads) and a note naming them. The note stops the restarted program from
 * restarting again, and forgetOpenMpDefaults later reads it to remove exactly what was added,
 * leaving whatever the user set.
 */
#include "engine/upscale/OpenMpDefaults.h"

#include "engine/upscale/ProcessorLimit.h"

#include <sys/auxv.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace tl {
namespace {

constexpr std::string_view waitPolicy = "OMP_WAIT_POLICY";
constexpr std::string_view threadCount = "OMP_NUM_THREADS";
// Names what the program added: "w" the wait policy, "t" the thread count.
constexpr std::string_view addedNote = "TIDELUMINE_OPENMP_ADDED";

bool holds(char** environment, std::string_view name)
{
    for (char** entry = environment; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        // The '=' must follow the name at once, so a longer variable that merely starts with the
        // same name does not count.
        if (text.size() > name.size() && text.starts_with(name) && text[name.size()] == '=') return true;
    }
    return false;
}

} // namespace

void chooseOpenMpDefaults(char** arguments, char** environment)
{
    const bool addWait = !holds(environment, waitPolicy);
    const bool addThreads = !holds(environment, threadCount);
    // Started again already, or told what to do by the user; a program with raised privileges
    // is never started again.
    if ((!addWait && !addThreads) || holds(environment, addedNote) || getauxval(AT_SECURE) != 0) return;
    std::size_t count = 0;
    while (environment && environment[count])
        ++count;
    // Room for the old entries, at most two added ones, the note and the terminating null that
    // calloc's zeroing supplies.
    char** extended = static_cast<char**>(std::calloc(count + 4, sizeof(char*)));
    if (!extended) return;
    static char waitEntry[] = "OMP_WAIT_POLICY=passive";
    static char threadsEntry[40];
    static char noteEntry[40];
    std::snprintf(threadsEntry, sizeof threadsEntry, "%s=%d", threadCount.data(), processorsAllowed());
    // With both added the note reads TIDELUMINE_OPENMP_ADDED=wt; with only the thread count added,
    // TIDELUMINE_OPENMP_ADDED=t.
    std::snprintf(noteEntry, sizeof noteEntry, "%s=%s%s", addedNote.data(), addWait ? "w" : "", addThreads ? "t" : "");
    std::size_t used = 0;
    for (; used < count; ++used)
        extended[used] = environment[used];
    if (addWait) extended[used++] = waitEntry;
    if (addThreads) extended[used++] = threadsEntry;
    extended[used] = noteEntry;
    // execve returns only on failure; the program then goes on with OpenMP's own defaults.
    execve("/proc/self/exe", arguments, extended);
    std::free(extended);
}

void forgetOpenMpDefaults()
{
    const char* added = std::getenv(addedNote.data());
    if (!added) return;
    const std::string_view which(added);
    if (which.find('w') != std::string_view::npos) unsetenv(waitPolicy.data());
    if (which.find('t') != std::string_view::npos) unsetenv(threadCount.data());
    unsetenv(addedNote.data());
}

} // namespace tl
