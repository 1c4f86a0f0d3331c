#include "shell/ReconnectionRule.h"

#include <gtest/gtest.h>

using Rule = ReconnectionRule;

namespace {

struct RuleCase {
    qint64 state;
    qint64 attempts;
    bool identified;
    Rule::Action action;
    QStringList log;
};

} // namespace

// State x attempts x agent identity; whether the server is the active one decides only which pages change
// (the server manager's tests). The log lines name the server "db".
TEST(ReconnectionRule, DecidesByStateAttemptsAndIdentity) {
    const QString state = "Waiting for welcome";
    const RuleCase cases[] = {
        // Reconnecting: the first failed attempt tries again, the second gives up, whatever else holds.
        {2, 1, true, Rule::TryAgain, {"Server 'db' reconnection attempt 1 failed"}},
        {2, 1, false, Rule::TryAgain, {"Server 'db' reconnection attempt 1 failed"}},
        {2, 0, true, Rule::TryAgain, {"Server 'db' reconnection attempt 0 failed"}},
        {2, 2, true, Rule::GiveUp, {"Server 'db' Giving up after 2 reconnection attempts"}},
        {2, 3, false, Rule::GiveUp, {"Server 'db' Giving up after 3 reconnection attempts"}},
        // Connected: only an agent that identified itself is reconnected; attempts do not matter.
        {3, 0, true, Rule::StartReconnecting, {"Server 'db' will try to reconnect"}},
        {3, 5, true, Rule::StartReconnecting, {"Server 'db' will try to reconnect"}},
        {3, 0, false, Rule::Nothing, {}},
        // Connecting: a failure to connect.
        {1, 0, true, Rule::FailConnecting, {"Server 'db' disconnected with state 'Waiting for welcome'"}},
        {1, 2, false, Rule::FailConnecting, {"Server 'db' disconnected with state 'Waiting for welcome'"}},
        // Idle or unknown.
        {0, 0, true, Rule::Nothing, {"Server 'db' disconnected with unknown state"}},
        {7, 1, true, Rule::Nothing, {"Server 'db' disconnected with unknown state"}},
    };
    for (const RuleCase& c : cases) {
        const Rule::Decision decision =
            Rule::decide({"db", c.state, c.attempts, c.identified, state, std::nullopt});
        SCOPED_TRACE(testing::Message() << "state " << c.state << ", attempts " << c.attempts
                                        << ", identified " << c.identified);
        EXPECT_EQ(decision.action, c.action);
        EXPECT_EQ(decision.logLines, c.log);
    }
}

TEST(ReconnectionRule, AConnectingServerLogsTheReasonWhenThereIsOne) {
    const Rule::Decision decision =
        Rule::decide({"db", 1, 0, false, "Connecting", QString("Connection refused")});
    EXPECT_EQ(decision.logLines, QStringList({"Server 'db' disconnected with state 'Connecting'",
                                              "Server 'db' disconnection reason 'Connection refused'"}));
}
