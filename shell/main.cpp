// Orvix View: the program's entry point. The arguments go to the application as they are; the program reads
// no option and no environment variable of its own.
#include "shell/ProgramStart.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const ProgramStart program;
    return application.exec();
}
