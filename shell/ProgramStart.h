#pragma once

#include "shell/AppDelegate.h"
#include "shell/AppEnvironment.h"

#include <memory>

// The program's start-up as its entry point runs it: the application's names, the computer's own
// environment, the registered defaults, and the delegate, whose launch finishes in the first turn of the
// event loop. Made after the application object.
class ProgramStart {
public:
    ProgramStart();
    ~ProgramStart();
    ProgramStart(const ProgramStart&) = delete;
    ProgramStart& operator=(const ProgramStart&) = delete;

    AppDelegate& delegate() const { return *m_delegate; }

private:
    AppEnvironment m_environment;
    std::unique_ptr<AppDelegate> m_delegate;
};
