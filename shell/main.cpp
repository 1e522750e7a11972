/*
 * Starts the desktop program. Help and version requests are answered first, before any display is
 * opened. Then the Qt application is created, every argument after the program name is treated as
 * a document, the platform services are built, and the event loop runs until quit.
 */
#include "platform/Clock.h"
#include "platform/HeapPolicy.h"
#include "platform/http/CurlTransport.h"
#include "platform/qt/DisplayStart.h"
#include "platform/qt/QSettingsDefaults.h"
#include "platform/qt/QtDialogs.h"
#include "shell/InformationRequest.h"
#include "shell/TidelumineApp.h"

#include <QApplication>

#include <iostream>

int main(int argc, char* argv[])
{
    tl::returnLargeFreedBuffersToTheSystem();
    // Answered before the window system is needed, so they work without a display.
    if (const auto text = tl::informationRequested({ argv + 1, argv + argc })) {
        std::cout << *text;
        return 0;
    }
    // The returned object is kept for the whole of main, so the application outlives everything
    // created after it.
    const auto application = tl::startApplication(argc, argv, "tidelumine");
    QApplication::setApplicationName(QStringLiteral("Tidelumine"));
    QApplication::setOrganizationName(QStringLiteral("Tidelumine"));
    QApplication::setDesktopFileName(QStringLiteral("com.hollowquart.tidelumine"));

    std::vector<std::filesystem::path> documents;
    const QStringList arguments = QApplication::arguments();
    // Starts at 1 to skip the program name.
    for (qsizetype i = 1; i < arguments.size(); ++i)
        documents.emplace_back(arguments[i].toStdString());

    // These services are declared before app, so they are destroyed after it.
    tl::QSettingsDefaults defaults;
    tl::QtDialogs dialogs;
    tl::QtMainThreadScheduler scheduler;
    tl::CurlTransport transport;
    tl::TidelumineApp app({
        .defaults = defaults,
        .dialogs = dialogs,
        .scheduler = scheduler,
        .transport = transport,
        .environment = tl::processEnvironment(),
        .clock = tl::systemClock(),
    });
    app.start(documents);
    // The event loop runs until quit. app is destroyed only after it returns.
    return QApplication::exec();
}
