#include "cli/Main.h"

#include "app/WorkingFolderSweep.h"
#include "cli/CommandLine.h"
#include "cli/DesktopCommand.h"
#include "cli/ExportCommand.h"
#include "cli/OpenHeicCommand.h"
#include "platform/Bundle.h"
#include "platform/Overloaded.h"

#include <cerrno>
#include <system_error>

namespace tl::cli {
namespace {

// Whether everything printed on `out` reached it; a script must not take lost output (a full disk,
// a closed descriptor) for a command that was done. Says why on `err` when not.
bool outputReached(std::ostream& out, std::ostream& err)
{
    errno = 0;
    if (out.flush()) return true;
    const int cause = errno;
    err << "tidelumine-cli: the output could not be written"
        << (cause ? ": " + std::generic_category().message(cause) : std::string()) << '\n';
    return false;
}

} // namespace

int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err, bool terminal,
    const LocateComputer& locate)
{
    const auto command = parseCommandLine(arguments);
    if (!command) {
        err << "tidelumine-cli: " << command.error().problem << '\n' << command.error().usage << '\n';
        return 2;
    }
    // Only commands that do work clear what killed runs left, before they start and in the
    // foreground: one listing of the temporary folder is nothing beside their work, and no thread
    // outlives the command. Help and the version read no folder, so a script asking them waits on none.
    if (!std::holds_alternative<HelpCommand>(command.value())
        && !std::holds_alternative<VersionCommand>(command.value()))
        sweepAbandonedWorkingFolders();
    ProgressLine progress(err, terminal);
    const Result<void, CommandFailure> result
        = std::visit(Overloaded {
                         [&](const HelpCommand& help) -> Result<void, CommandFailure> {
                             out << help.text;
                             return {};
                         },
                         [&](const VersionCommand&) -> Result<void, CommandFailure> {
                             const BundleInfo bundle = mainBundle();
                             out << "tidelumine-cli " << bundle.shortVersion.value_or("unknown");
                             if (bundle.buildNumber) out << " (" << *bundle.buildNumber << ")";
                             out << '\n';
                             return {};
                         },
                         [&](const ExportCommand& exporting) { return runExport(exporting, progress); },
                         [&](const OpenHeicCommand& opening) { return runOpenHeic(opening, progress, err); },
                         [&](const DesktopCommand& desktop) { return runDesktop(desktop, locate, progress, out, err); },
                     },
            command.value());
    if (!result) {
        err << "tidelumine-cli: " << result.error().reason << '\n';
        return 1;
    }
    return outputReached(out, err) ? 0 : 1;
}

} // namespace tl::cli
