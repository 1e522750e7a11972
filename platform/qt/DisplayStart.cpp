#include "platform/qt/DisplayStart.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

namespace tl {
namespace {

std::string variable(const char* name)
{
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// The display a graphical program was given, as a user names it: ":0", "wayland-0", or empty when
// neither DISPLAY nor WAYLAND_DISPLAY is set. QT_QPA_PLATFORM=wayland picks Wayland's.
std::string givenDisplay()
{
    const std::string platform = variable("QT_QPA_PLATFORM");
    const std::string wayland = variable("WAYLAND_DISPLAY");
    if (std::string_view(platform).starts_with("wayland")) return wayland.empty() ? "wayland-0" : wayland;
    const std::string x11 = variable("DISPLAY");
    return x11.empty() ? wayland : x11;
}

// The start's state for the message handler, which Qt calls with no context of ours.
struct StartWatch {
    std::string program;
    QtMessageHandler previous = nullptr;
    std::vector<std::pair<QtMsgType, QString>> held;
};
StartWatch* watch = nullptr;

std::string unreachableLine(const std::string& program)
{
    const std::string display = givenDisplay();
    if (display.empty())
        return program
            + ": no display found: run it in a desktop session, or with xvfb-run or "
              "QT_QPA_PLATFORM=offscreen for scripts\n";
    return program + ": cannot reach the display " + display + ": is its session still running?\n";
}

void holdDuringStart(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg) {
        std::fputs(unreachableLine(watch->program).c_str(), stderr);
        std::fflush(stderr);
        // Qt would abort on return, and the half-made application must not be torn down.
        std::_Exit(1);
    }
    watch->held.emplace_back(type, message);
}

} // namespace

std::unique_ptr<QApplication> startApplication(int& argc, char** argv, const std::string& program)
{
    StartWatch start { .program = program, .previous = nullptr, .held = {} };
    watch = &start;
    start.previous = qInstallMessageHandler(holdDuringStart);
    auto application = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(start.previous);
    watch = nullptr;
    // What Qt said on a start that went well still reaches whoever listened before.
    for (const auto& [type, message] : start.held)
        qt_message_output(type, QMessageLogContext(), message);
    return application;
}

} // namespace tl
