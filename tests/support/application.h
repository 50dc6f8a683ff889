#pragma once
// The one application object of a test program, created on first use on the offscreen platform
// (unless QT_QPA_PLATFORM names another) and kept to the end of the process.

#include <QApplication>

#include <functional>

namespace test_support {

using TMakeApplication = std::function<QApplication*(int& argc, char** argv)>;

// The application; the first call makes it with make (the window tests pass the program's own
// application class), or as a plain QApplication when make is empty.
QApplication& TestApplication(const TMakeApplication& make = {});

}  // namespace test_support
