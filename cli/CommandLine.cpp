/*
 * Turns the command line's words, with the command word first and no program name, into a Command
 * to run or a UsageError that carries the problem and the usage line to print. parseCommandLine
 * picks the command from the first word and answers the help and version forms directly. For
 * export, open-heic and desktop it first lets asksForHelp divert to that command's help, and
 * otherwise hands off to that command's parser. Each parser walks the words with one Arguments
 * object, checks each option's value when it is met, and collects the plain words. It then appends
 * the words after "--" and checks how many file operands there are. The full help and each
 * command's help are built from the same usage, about and conventions strings, so they always read
 * alike.
 */
#include "cli/CommandLine.h"

#include "desktop/SolarTimetable.h"
#include "engine/heic/CustomCanvasSize.h"
#include "platform/NumberText.h"

#include <cmath>
#include <utility>

namespace tl::cli {
namespace {

// The usage strings go into the UsageError for wrong arguments and into both kinds of help text.
constexpr const char* exportUsage = "usage: tidelumine-cli export PACKAGE OUT.heic [--canvas 8k|6k|source|WxH] "
                                    "[--quality standard|high|ultra] [--upscale|--no-upscale] [--dither]";
constexpr const char* openHeicUsage = "usage: tidelumine-cli open-heic [--force] IN.heic OUT.vorrind";
constexpr const char* desktopUsage
    = "usage: tidelumine-cli desktop PACKAGE|IN.heic [--gnome DIR|--plasma DIR|--apply] "
      "[--location LAT,LON] [--date YYYY-MM-DD]\n"
      "       tidelumine-cli desktop --refresh [--date YYYY-MM-DD] | --status | --remove NAME";
constexpr const char* generalUsage
    = "usage: tidelumine-cli export|open-heic|desktop ... | help [COMMAND] | --help | -V, --version";

constexpr const char* exportAbout
    = "    Writes the project's dynamic HEIC as the window's export does with these options\n"
      "    (canvas 8k by default; --quality sets upscaling and dithering as the export sheet does).\n";
constexpr const char* openHeicAbout
    = "    Opens a dynamic HEIC as a project and saves it as a package. Anything already at\n"
      "    OUT.vorrind, a project included, is replaced only with --force.\n";
constexpr const char* desktopAbout
    = "    Writes the wallpaper for GNOME or Plasma into DIR, or installs and sets it (--apply).\n"
      "    Its times are worked out for --location, or else for this computer's location as the\n"
      "    desktop's location service gives it, on --date (today by default; another day installs\n"
      "    a preview that is never refreshed). --refresh works out\n"
      "    the times of every wallpaper it installed again for --date (today), as its daily timer does;\n"
      "    --status lists them; --remove NAME removes one and puts the earlier background back.\n";
// This is appended to every help text, whether the full one or one command's own.
constexpr const char* conventions
    = "Options take their value as --option VALUE or --option=VALUE; after -- every argument is a file.\n"
      "Progress goes to standard error. Exit status: 0 done, 1 failed (the reason is printed),\n"
      "2 wrong arguments (a usage line is printed).\n";

// --help or -h among a command's options asks for that command's own help.
bool asksForHelp(const std::vector<std::string>& arguments)
{
    // Index 0 is the command word, and the scan stops at "--". So "export -- --help out.heic"
    // names a file called --help instead of asking for help.
    for (std::size_t i = 1; i < arguments.size() && arguments[i] != "--"; ++i)
        if (arguments[i] == "--help" || arguments[i] == "-h") return true;
    return false;
}

// The text is the usage line, the command's about lines, a blank line and then the shared
// conventions.
Command commandHelp(const char* usage, const char* about)
{
    return HelpCommand { std::string(usage) + "\n" + about + "\n" + conventions };
}

// Walks the arguments of one command: positionals in order, options with or without a value,
// given as "--option value" or "--option=value". After "--" every argument is a positional, so a
// file whose name starts with a dash can be named.
class Arguments {
public:
    // Only the first "--" splits the words. Any later "--" is kept as an operand, like every other
    // word after it.
    Arguments(const std::vector<std::string>& arguments, const char* usage)
        : usage_(usage)
    {
        bool optionsEnded = false;
        for (std::size_t i = 1; i < arguments.size(); ++i) {
            if (optionsEnded)
                operands_.push_back(arguments[i]);
            else if (arguments[i] == "--")
                optionsEnded = true;
            else
                words_.push_back(arguments[i]);
        }
    }

    // A value still held from "--option=value" counts as work left, so the walk is not done until
    // take has handed it back.
    bool done() const { return !joined_ && next_ >= words_.size(); }
    // The next argument before "--"; of "--option=value", the option, its value kept for value().
    std::string take()
    {
        // The option before took no value: what was joined to it comes back whole, as no option.
        if (joined_) return refused_ = *std::exchange(joined_, std::nullopt);
        // For example, "--canvas=6k" returns "--canvas" and keeps the whole word in joined_. A
        // single-dash word such as "-q=1", or a word with no '=', comes back unchanged.
        std::string word = words_[next_++];
        const auto equals = word.find('=');
        if (!word.starts_with("--") || equals == std::string::npos) return word;
        joined_ = word;
        return word.substr(0, equals);
    }
    Result<std::string, UsageError> value(const std::string& option)
    {
        // Stripping the option and its '=' from "--canvas=6k" leaves "6k", and "--canvas=" gives
        // an empty value. Without a joined value the next word is consumed even if it starts with
        // a dash, and an option at the very end fails with "needs a value".
        if (joined_) return std::exchange(joined_, std::nullopt)->substr(option.size() + 1);
        if (next_ >= words_.size()) return fail(option + " needs a value");
        return words_[next_++];
    }
    // Adds the arguments after "--" to those taken as positionals.
    void addOperands(std::vector<std::string>& positionals) const
    {
        // The operands go after every positional taken before "--", whatever order the user wrote
        // them in.
        positionals.insert(positionals.end(), operands_.begin(), operands_.end());
    }
    UsageError unknown(const std::string& option) const
    {
        // For example, with "--dither=yes" the parser takes "--dither" and asks no value. The next
        // take returns "--dither=yes" and records it as refused, so this reports "--dither takes
        // no value". "--bogus=1" instead reaches here as "--bogus" and is an unknown option.
        if (option == refused_) return fail(option.substr(0, option.find('=')) + " takes no value");
        return fail("unknown option " + option);
    }
    UsageError fail(const std::string& problem) const { return { problem, usage_ }; }

private:
    const char* usage_;
    std::vector<std::string> words_;
    std::vector<std::string> operands_;
    std::size_t next_ = 0;
    std::optional<std::string> joined_;
    std::string refused_;
};

bool isOption(const std::string& argument)
{
    // A lone "-" is not an option, so it passes through as a positional.
    return argument.size() > 1 && argument[0] == '-';
}

// Why a --canvas value is refused: the sheet's own reason for a custom size, and what is allowed.
std::optional<std::string> canvasRefusal(const std::string& canvas)
{
    // The three named sizes are checked by exact, case-sensitive match. Anything else must split
    // at its first 'x' into two sides for readCustomCanvas, and that function's own error message
    // is followed by the allowed range.
    if (canvas == "8k" || canvas == "6k" || canvas == "source") return std::nullopt;
    const auto x = canvas.find('x');
    if (x == std::string::npos) return "--canvas takes 8k, 6k, source or WIDTHxHEIGHT, not \"" + canvas + "\"";
    const auto size = readCustomCanvas(canvas.substr(0, x), canvas.substr(x + 1));
    if (size) return std::nullopt;
    return "--canvas " + canvas + ": " + size.error() + " Each side is a whole number of pixels from 1 to "
        + std::to_string(largestCanvasSide) + ".";
}

Result<Command, UsageError> parseExport(const std::vector<std::string>& arguments)
{
    Arguments walk(arguments, exportUsage);
    ExportCommand command;
    std::vector<std::string> positionals;
    while (!walk.done()) {
        const std::string argument = walk.take();
        // When --canvas or --quality is repeated, the last valid value wins, but an invalid one
        // fails at once.
        if (argument == "--canvas" || argument == "--quality") {
            const auto value = walk.value(argument);
            if (!value) return value.error();
            if (argument == "--canvas") {
                if (const auto refused = canvasRefusal(value.value())) return walk.fail(*refused);
                command.canvas = value.value();
            } else {
                if (value.value() != "standard" && value.value() != "high" && value.value() != "ultra")
                    return walk.fail("--quality takes standard, high or ultra, not \"" + value.value() + "\"");
                command.quality = value.value();
            }
        } else if (argument == "--upscale" || argument == "--no-upscale") {
            // upscale stays unset until one of the flags is given. Repeating the same flag is
            // accepted, while "--upscale --no-upscale" in either order is refused.
            if (command.upscale && *command.upscale != (argument == "--upscale"))
                return walk.fail("--upscale and --no-upscale exclude each other");
            command.upscale = argument == "--upscale";
        } else if (argument == "--dither") {
            command.dither = true;
        } else if (isOption(argument)) {
            return walk.unknown(argument);
        } else {
            positionals.push_back(argument);
        }
    }
    walk.addOperands(positionals);
    // Both positionals and operands count here, so "export pkg -- -out.heic" gives the package and
    // the output.
    if (positionals.size() != 2) return walk.fail("export takes a package and an output file");
    command.package = positionals[0];
    command.output = positionals[1];
    return Command { std::move(command) };
}

Result<Command, UsageError> parseOpenHeic(const std::vector<std::string>& arguments)
{
    Arguments walk(arguments, openHeicUsage);
    std::vector<std::string> positionals;
    bool force = false;
    while (!walk.done()) {
        const std::string argument = walk.take();
        if (argument == "--force") {
            force = true;
        } else if (isOption(argument)) {
            return walk.unknown(argument);
        } else {
            positionals.push_back(argument);
        }
    }
    walk.addOperands(positionals);
    if (positionals.size() != 2) return walk.fail("open-heic takes a HEIC file and a package to write");
    return Command { OpenHeicCommand { positionals[0], positionals[1], force } };
}

// Degrees written as a plain decimal number: no exponent, hexadecimal or "inf", as the window's
// location fields read them.
std::optional<double> parseDegrees(const std::string& text)
{
    // This character check stops exponent, hexadecimal and "inf" forms before parseDecimal sees
    // them. A comma is not in the list, so a second comma in --location makes the longitude fail.
    if (text.find_first_not_of("0123456789.+- \t") != std::string::npos) return std::nullopt;
    return parseDecimal(text);
}

std::optional<Location> parseLocation(const std::string& text)
{
    // For example, "52.5,13.4" splits at the first comma into latitude 52.5 and longitude 13.4.
    // The bounds are inclusive, so 90 and -180 are accepted.
    const auto comma = text.find(',');
    if (comma == std::string::npos) return std::nullopt;
    const auto latitude = parseDegrees(text.substr(0, comma));
    const auto longitude = parseDegrees(text.substr(comma + 1));
    if (!latitude || !longitude || std::abs(*latitude) > 90 || std::abs(*longitude) > 180) return std::nullopt;
    return Location { *latitude, *longitude };
}

Result<Command, UsageError> parseDesktop(const std::vector<std::string>& arguments)
{
    Arguments walk(arguments, desktopUsage);
    DesktopCommand command;
    std::vector<std::string> positionals;
    // Every target flag is counted, repeats included, so "--apply --apply" is refused too, and
    // target holds the last one given.
    int targets = 0;
    while (!walk.done()) {
        const std::string argument = walk.take();
        if (argument == "--gnome" || argument == "--plasma") {
            const auto value = walk.value(argument);
            if (!value) return value.error();
            command.target = argument == "--gnome" ? DesktopCommand::Target::gnome : DesktopCommand::Target::plasma;
            command.folder = value.value();
            ++targets;
        } else if (argument == "--apply" || argument == "--refresh" || argument == "--status") {
            command.target = argument == "--apply" ? DesktopCommand::Target::apply
                : argument == "--refresh"          ? DesktopCommand::Target::refresh
                                                   : DesktopCommand::Target::status;
            ++targets;
        } else if (argument == "--remove") {
            const auto value = walk.value(argument);
            if (!value) return value.error();
            command.target = DesktopCommand::Target::remove;
            command.installed = value.value();
            ++targets;
        } else if (argument == "--location") {
            const auto value = walk.value(argument);
            if (!value) return value.error();
            command.location = parseLocation(value.value());
            if (!command.location)
                return walk.fail("--location takes LATITUDE,LONGITUDE in degrees, not \"" + value.value() + "\"");
        } else if (argument == "--date") {
            const auto value = walk.value(argument);
            if (!value) return value.error();
            // The day is only checked here. The command keeps the text exactly as the user typed
            // it.
            if (!desktop::parseDay(value.value()))
                return walk.fail("--date takes a day as YYYY-MM-DD, not \"" + value.value() + "\"");
            command.date = value.value();
        } else if (isOption(argument)) {
            return walk.unknown(argument);
        } else {
            positionals.push_back(argument);
        }
    }
    walk.addOperands(positionals);
    if (targets != 1)
        return walk.fail(
            "desktop takes exactly one of --gnome DIR, --plasma DIR, --apply, --refresh, --status and --remove NAME");
    // The installed wallpapers' own commands work from their records, not from a file.
    const bool installs = command.target == DesktopCommand::Target::refresh
        || command.target == DesktopCommand::Target::status || command.target == DesktopCommand::Target::remove;
    // The order of the checks matters. --status and --remove are refused with either --location or
    // --date, so the next check can only meet --refresh, which accepts --date but not --location.
    if (installs) {
        if (!positionals.empty()) return walk.fail("desktop --refresh, --status and --remove take no file");
        if ((command.location || command.date) && command.target != DesktopCommand::Target::refresh)
            return walk.fail("--status and --remove take no --location or --date");
        if (command.location) return walk.fail("--refresh uses each wallpaper's own place, not --location");
        return Command { std::move(command) };
    }
    // --gnome, --plasma and --apply need exactly one package or HEIC file as their source.
    if (positionals.size() != 1) return walk.fail("desktop takes one package or HEIC file");
    command.source = positionals[0];
    return Command { std::move(command) };
}

// "help COMMAND" is COMMAND's own help; "help" alone, the whole.
Result<Command, UsageError> parseHelp(const std::vector<std::string>& arguments)
{
    // arguments[0] is the word "help" itself, so size 1 means no topic was named.
    if (arguments.size() < 2) return Command { HelpCommand { helpText() } };
    // "help export desktop" is refused; the extra words are not ignored.
    if (arguments.size() > 2) return UsageError { "help takes one command", generalUsage };
    const std::string& topic = arguments[1];
    if (topic == "export") return commandHelp(exportUsage, exportAbout);
    if (topic == "open-heic") return commandHelp(openHeicUsage, openHeicAbout);
    if (topic == "desktop") return commandHelp(desktopUsage, desktopAbout);
    return UsageError { "no help for " + topic + ": the commands are export, open-heic and desktop", generalUsage };
}

} // namespace

Result<Command, UsageError> parseCommandLine(const std::vector<std::string>& arguments)
{
    if (arguments.empty()) return UsageError { "no command given", generalUsage };
    const std::string& command = arguments.front();
    // These forms are recognised only as the first word. Later in a command, --version is an
    // unknown option, while --help is caught by asksForHelp.
    if (command == "--help" || command == "-h") return Command { HelpCommand { helpText() } };
    if (command == "help") return parseHelp(arguments);
    if (command == "--version" || command == "-V") return Command { VersionCommand {} };
    // The help check runs before parsing, so "export --help --bogus" prints export's help instead
    // of a usage error.
    if (command == "export")
        return asksForHelp(arguments) ? commandHelp(exportUsage, exportAbout) : parseExport(arguments);
    if (command == "open-heic")
        return asksForHelp(arguments) ? commandHelp(openHeicUsage, openHeicAbout) : parseOpenHeic(arguments);
    if (command == "desktop")
        return asksForHelp(arguments) ? commandHelp(desktopUsage, desktopAbout) : parseDesktop(arguments);
    return UsageError { "unknown command " + command, generalUsage };
}

std::string helpText()
{
    // The full help joins all three commands' usage and about strings, then the conventions, the
    // same pieces commandHelp uses for one command.
    return std::string("tidelumine-cli: dynamic wallpapers from scripts\n\n") + exportUsage + "\n" + exportAbout
        + openHeicUsage + "\n" + openHeicAbout + desktopUsage + "\n" + desktopAbout + "\n" + conventions;
}

} // namespace tl::cli
