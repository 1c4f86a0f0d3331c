#include "AgentScript.h"

namespace AgentScript {
namespace {

constexpr QByteArrayView marker("\n@@");

Action actionOfLetter(char letter) {
    switch (Action(letter)) {
    case Action::Passcode:
    case Action::Fetch:
    case Action::History:
    case Action::PhaseRunsOut:
    case Action::End:
    case Action::Fail:
    case Action::RefuseTls:
        return Action(letter);
    default:
        return Action::Arrive;
    }
}

} // namespace

QList<Step> parse(QByteArrayView script) {
    QList<Step> steps;
    Action action = Action::Arrive;
    qsizetype start = 0;
    while (true) {
        const qsizetype next = script.indexOf(marker, start);
        const qsizetype end = next < 0 ? script.size() : next;
        steps.append({action, script.sliced(start, end - start).toByteArray()});
        if (next < 0 || next + marker.size() >= script.size())
            break;
        action = actionOfLetter(script[next + marker.size()]);
        start = next + marker.size() + 1;
    }
    return steps;
}

QByteArray write(const QList<Step>& steps) {
    QByteArray script;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        if (i > 0 || steps[i].action != Action::Arrive)
            script += marker.toByteArray() + char(steps[i].action);
        script += steps[i].bytes;
    }
    return script;
}

} // namespace AgentScript
