#include "input_qt_support.h"

#include <QApplication>
#include <cstdlib>

void EnsureQtApplication() {
    if (QCoreApplication::instance()) return;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "test_host";
    static char* argv[] = {name, nullptr};
    // Lives to the end of the process, as a program's application does.
    new QApplication(argc, argv);
}
