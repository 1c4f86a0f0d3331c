// The passcode and password prompts of the whole program against the simulated agent that asks for one:
// a wrong code is refused and the prompt empties and shakes, the right one lets the program in; giving up
// or a code that is never answered leaves nothing typed behind.
#include "RunningProgram.h"
#include "TestSupport.h"
#include "kit/ViewAnimation.h"
#include "kit/ZADWindow.h"
#include "panels/Server.h"
#include "shell/OrvixViewController.h"
#include "shell/PasscodeController.h"
#include "shell/ServerManager.h"
#include "shell/ShakeAnimation.h"
#include "shell/WelcomeViewController.h"
#include "simulator/SimulatedAgent.h"

#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>
#include <memory>

namespace {

class PasscodeEntry : public testing::Test {
protected:
    void start(const QString& code, bool textPassword) {
        AgentOptions options;
        options.name = "Guarded Agent";
        options.passcode = code;
        options.textPassword = textPassword;
        agent = std::make_unique<SimulatedAgent>(options);
        ASSERT_TRUE(agent->start());
        program = std::make_unique<RunningProgram>(
            "passcode-entry",
            QVariantList{RunningProgram::serverRecord("guarded", "Guarded", agent->port())});
        RunningProgram::click(server()->sourceListItem());
    }

    Server* server() { return program->server("guarded"); }
    OrvixViewController* controller() { return program->delegate().viewController(); }
    PasscodeController& prompts() { return program->manager().sharedPasscodeController(); }
    bool shown(QWidget* overlay) { return overlay->parentWidget() == controller()->view(); }
    bool waitForPrompt(QWidget* overlay) {
        return TestSupport::waitUntil([&] { return shown(overlay) && ViewAnimation::alpha(overlay) == 1.0; });
    }

    bool waitForServerPage() {
        return TestSupport::waitUntil([&] { return program->shownPage() == server()->viewController(); });
    }

    void type(const QString& digits) {
        for (const QChar digit : digits) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_0 + digit.digitValue(), Qt::NoModifier, QString(digit));
            QApplication::sendEvent(prompts().dotsView(), &key);
        }
    }

    // The prompt's shake, 20 points each way, starts as the condition comes true (the entry empties) and
    // leaves the view where it stood.
    void expectShakeWhen(QWidget* view, const std::function<bool()>& until) {
        const QPoint home = view->pos();
        std::optional<QList<qreal>> shake;
        ASSERT_TRUE(TestSupport::waitUntil([&] {
            shake = ShakeAnimation::shakingOffsets(view);
            return until();
        }));
        EXPECT_EQ(shake, ShakeAnimation::passcodeOffsets());
        EXPECT_TRUE(TestSupport::waitUntil([&] { return !ShakeAnimation::shakingOffsets(view); }));
        EXPECT_EQ(view->pos(), home);
    }

    std::unique_ptr<SimulatedAgent> agent;
    std::unique_ptr<RunningProgram> program;
};

TEST_F(PasscodeEntry, AWrongPasscodeIsRefusedAndShakenTheRightOneLetsTheProgramIn) {
    start("13579", false);
    ASSERT_TRUE(waitForPrompt(prompts().passcodeView()));
    EXPECT_EQ(prompts().passcodeServerName()->text(), "\"Guarded\"");
    EXPECT_EQ(prompts().passcodeView()->geometry(), controller()->view()->rect());
    EXPECT_TRUE(prompts().dotsView()->hasFocus() || !program->delegate().window()->isActiveWindow());
    type("13");
    program->picture("passcode.png");

    type("2468");
    // The fifth digit went at once, the sixth is ignored; the agent refuses, and the dots empty and shake.
    EXPECT_EQ(prompts().passcode(), "13246");
    expectShakeWhen(prompts().dotsView(), [&] { return prompts().passcode().isEmpty(); });
    EXPECT_TRUE(agent->requests().last().contains("code=\"13246\""));
    EXPECT_TRUE(shown(prompts().passcodeView()));

    // The keypad works as the keys do.
    for (const QChar digit : QStringLiteral("13579"))
        RunningProgram::click(prompts().keypadButton(digit.digitValue()));
    ASSERT_TRUE(waitForServerPage());
    EXPECT_FALSE(shown(prompts().passcodeView()));
    EXPECT_TRUE(prompts().passcode().isEmpty());
}

TEST_F(PasscodeEntry, APasswordIsSentFromItsField) {
    start("open sesame", true);
    ASSERT_TRUE(waitForPrompt(prompts().passwordView()));
    EXPECT_EQ(prompts().passwordServerName()->text(), "\"Guarded\"");
    prompts().passwordField()->setText("open sesame?");
    program->picture("password.png");
    RunningProgram::click(prompts().sendButton());
    QWidget* field = prompts().passwordField()->parentWidget();
    expectShakeWhen(field, [&] { return prompts().passwordField()->text().isEmpty(); });

    // Return sends as the button does.
    prompts().passwordField()->setText("open sesame");
    RunningProgram::press(program->delegate().window(), Qt::Key_Return);
    ASSERT_TRUE(waitForServerPage());
    EXPECT_FALSE(shown(prompts().passwordView()));
    EXPECT_TRUE(prompts().passwordField()->text().isEmpty());
}

TEST_F(PasscodeEntry, GivingUpLeavesNothingTypedAndTheWelcomePage) {
    start("13579", false);
    // By the close button, then by Escape.
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey);
        if (byKey)
            RunningProgram::click(server()->sourceListItem());
        ASSERT_TRUE(waitForPrompt(prompts().passcodeView()));
        type("135");
        // The prompt's own key, before the window's back keys.
        RunningProgram::press(program->delegate().window(), Qt::Key_Backspace);
        EXPECT_EQ(prompts().passcode(), "13");
        if (byKey)
            RunningProgram::press(program->delegate().window(), Qt::Key_Escape);
        else
            RunningProgram::click(prompts().closePasscodeButton());
        EXPECT_TRUE(prompts().passcode().isEmpty());
        EXPECT_TRUE(TestSupport::waitUntil([&] { return !shown(prompts().passcodeView()); }));
        EXPECT_EQ(server()->state, ServerCore::Idle);
        EXPECT_FALSE(server()->selected);
        EXPECT_EQ(program->shownPage(), controller()->welcomeView());
    }
}

TEST_F(PasscodeEntry, ACodeThatIsNeverAnsweredTakesThePromptAway) {
    start("13579", false);
    ASSERT_TRUE(waitForPrompt(prompts().passcodeView()));
    type("13579");
    // The passcode's phase runs out before the agent's answer is read.
    server()->timeout();
    EXPECT_FALSE(shown(prompts().passcodeView()));
    EXPECT_TRUE(prompts().passcode().isEmpty());
    EXPECT_EQ(server()->statusTag(), Server::ProblemStatus);
}

} // namespace
