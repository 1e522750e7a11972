/*
 * Turns the raw command-line arguments into the help or version text to print, or returns nothing
 * when the program should start normally. It reads only the argument list and the bundle, so it
 * needs no window system.
 */
#include "shell/InformationRequest.h"

#include "platform/Bundle.h"

#include <algorithm>

namespace tl {

std::optional<std::string> informationRequested(const std::vector<std::string>& arguments)
{
    // Matches whole arguments anywhere in the list, so "--helpful" or "-hv" do not count. Help is
    // checked first and wins when both are given.
    const auto given = [&](const char* option) { return std::ranges::find(arguments, option) != arguments.end(); };
    if (given("--help") || given("-h"))
        return "usage: tidelumine [PROJECT.vorrind | WALLPAPER.heic]...\n"
               "Opens the given projects in the window. tidelumine-cli exports, opens and sets wallpapers\n"
               "from scripts.\n"
               "  -h, --help     show this text\n"
               "  --version      show the version\n";
    if (given("--version")) {
        const BundleInfo bundle = mainBundle();
        // A bundle without a short version prints "unknown". The build number is added in
        // parentheses only when it is present.
        std::string text = "Tidelumine " + bundle.shortVersion.value_or("unknown");
        if (bundle.buildNumber) text += " (" + *bundle.buildNumber + ")";
        return text + "\n";
    }
    return std::nullopt;
}

} // namespace tl
