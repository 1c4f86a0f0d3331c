// Orvix View: the program's entry point. The arguments go to the application as they are; the program reads
// no option and no environment variable of its own.
#include "platform/CloudDatabase.h"
#include "platform/TerminationSignals.h"
#include "platform/UserDefaults.h"
#include "shell/ProgramStart.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <optional>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // A logout or a `kill` ends the program as closing its window does.
    const TerminationSignals terminationSignals([] {
        QApplication::closeAllWindows();
        QCoreApplication::quit();
    });
    std::optional<ProgramStart> program(std::in_place);
    const int status = application.exec();
    program.reset();
    // A cloud folder that hangs still holds its thread, which may come back to use what the exit takes
    // down: once the settings are written, nothing more runs.
    if (CloudDatabase::workersLeftRunning() > 0) {
        UserDefaults::standardUserDefaults().flush();
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
