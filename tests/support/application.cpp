#include "tests/support/application.h"

namespace test_support {

QApplication& TestApplication(const TMakeApplication& make)
{
    static int argc = 1;
    static char name[] = "numerak-test";
    static char* argv[] = {name, nullptr};
    // Never deleted: windows a test leaks must not outlive it.
    static QApplication* application = [&] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        return make ? make(argc, argv) : new QApplication(argc, argv);
    }();
    return *application;
}

}  // namespace test_support
