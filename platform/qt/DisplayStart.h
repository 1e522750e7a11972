#pragma once

#include <QApplication>

#include <memory>
#include <string>

namespace tl {

// Creates the application. When Qt cannot start its window system (a display that is gone, never
// was, or refuses us) the program prints one line naming the display and exits 1, instead of
// Qt's abort and its advice to reinstall; Qt's own warnings from that start are then dropped.
std::unique_ptr<QApplication> startApplication(int& argc, char** argv, const std::string& program);

} // namespace tl
