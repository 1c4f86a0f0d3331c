// Orvix View: the program's entry point. The arguments go to the application as they are; the program reads
// no option and no environment variable of its own.
#include "platform/TerminationSignals.h"
#include "shell/ProgramStart.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // A logout or a `kill` ends the program as closing its window does.
    const TerminationSignals terminationSignals([] {
        QApplication::closeAllWindows();
        QCoreApplication::quit();
    });
    const ProgramStart program;
    return application.exec();
}
