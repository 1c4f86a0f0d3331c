/*
 * Brings the program up in a fixed order: names, environment, default settings, then the delegate
 * and its two launch steps.
 */
#include "shell/ProgramStart.h"

#include <QApplication>
#include <QLocale>
#include <QTimer>

namespace {

// Named before anything reads the settings, whose place follows the name.
AppEnvironment namedProgramEnvironment() {
    QApplication::setApplicationName(QStringLiteral("Orvix View"));
    QApplication::setApplicationVersion(QStringLiteral(ORVIX_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("orvix-view"));
    return AppEnvironment::machine();
}

} // namespace

ProgramStart::ProgramStart() : m_environment(namedProgramEnvironment()) {
    // The flag is false only for the US imperial system, so a UK imperial locale gives true.
    AppDelegate::initialize(*m_environment.defaults,
                            QLocale().measurementSystem() != QLocale::ImperialUSSystem);
    m_delegate = std::make_unique<AppDelegate>(m_environment);
    m_delegate->applicationWillFinishLaunching();
    // Runs once the event loop is turning, and not at all if the delegate is gone by then.
    QTimer::singleShot(0, m_delegate.get(), &AppDelegate::applicationDidFinishLaunching);
}

ProgramStart::~ProgramStart() = default;
