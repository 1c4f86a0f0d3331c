/*
 * Turns a script into steps and back: a marker ends one step's bytes, and the letter after it is
 * the next step's action.
 */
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

void forEachStep(QByteArrayView script, const std::function<void(const Step&)>& perform) {
    Step step;
    qsizetype start = 0;
    while (true) {
        const qsizetype next = script.indexOf(marker, start);
        const qsizetype end = next < 0 ? script.size() : next;
        step.bytes = QByteArray::fromRawData(script.data() + start, end - start);
        perform(step);
        // A marker at the very end has no letter, so it starts no step.
        if (next < 0 || next + marker.size() >= script.size())
            break;
        step.action = actionOfLetter(script[next + marker.size()]);
        // In "ab\n@@pxy" the marker is at 2 and the letter at 5, so the passcode "xy" starts at 6.
        start = next + marker.size() + 1;
    }
}

QByteArray write(const QList<Step>& steps) {
    QByteArray script;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        // A leading arrival needs no marker, because reading starts with one.
        if (i > 0 || steps[i].action != Action::Arrive)
            script += marker.toByteArray() + char(steps[i].action);
        script += steps[i].bytes;
    }
    return script;
}

} // namespace AgentScript
