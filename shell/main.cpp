// Orvix View: the program's entry point. The arguments go to the application as they are; the program reads
// no option and no environment variable of its own.
#include "shell/AppDelegate.h"
#include "shell/AppEnvironment.h"

#include <QApplication>
#include <QLocale>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvix View"));
    QApplication::setApplicationVersion(QStringLiteral(ORVIX_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("orvix-view"));

    const AppEnvironment environment = AppEnvironment::machine();
    AppDelegate::initialize(*environment.defaults,
                            QLocale().measurementSystem() != QLocale::ImperialUSSystem);
    AppDelegate delegate(environment);
    delegate.applicationWillFinishLaunching();
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    return application.exec();
}
