/*
 * Runs a table of scenarios, each in a RecordedSession of its own, and files the results under the
 * scenario's name: the script of steps for one corpus and the statistics bodies for the other. A
 * scenario first changes default options, from which the session is then built, and plays its part
 * after the session has opened. A second round repeats the usual course once for each statistic
 * type.
 */
#include "ProtocolSeeds.h"

#include "RecordedSession.h"

#include <functional>

namespace ProtocolSeeds {
namespace {

struct Scenario {
    QString name;
    // Called on default options before the session exists, since the session takes them in its
    // constructor.
    std::function<void(RecordedSession::Options&)> configure;
    // The session after its opening.
    std::function<void(RecordedSession&)> play;
};

// A connection's usual course: a live fetch, a details page that asks for history, another live fetch.
void usualCourse(RecordedSession& session) {
    // The seconds advance the session's simulated clock, 64 in all, without any waiting.
    session.fetch(2);
    session.fetchHistory(60);
    session.fetch(2);
}

QList<Scenario> scenarios() {
    using Options = RecordedSession::Options;
    // Turns a pointer to one of the fault flags into a configure function that sets just that
    // flag. The pointer is captured by value because the function outlives this call.
    const auto fault = [](bool AgentFaults::*which) {
        return [which](Options& options) { options.agent.faults.*which = true; };
    };
    const auto nothing = [](Options&) {};
    return {
        {"steady", nothing, usualCourse},
        {"compressed", [](Options& o) { o.agent.compress = true; }, usualCourse},
        {"protocol-2", [](Options& o) { o.agent.protocol = 2; }, usualCourse},
        {"protocol-1", [](Options& o) { o.agent.protocol = 1; }, usualCourse},
        {"passcode", [](Options& o) { o.agent.passcode = "1234"; },
         [](RecordedSession& s) {
             // A wrong passcode goes first, so that the script holds the refusal and the second
             // try as well as the accepted one.
             s.sendPasscode("0000");
             s.sendPasscode("1234");
             usualCourse(s);
         }},
        {"password",
         [](Options& o) {
             o.agent.passcode = "open sesame";
             o.agent.textPassword = true;
         },
         [](RecordedSession& s) {
             s.sendPasscode("open sesame");
             usualCourse(s);
         }},
        {"passcode-phase-runs-out", [](Options& o) { o.agent.passcode = "1234"; },
         [](RecordedSession& s) { s.runOutPhase(); }},
        {"session-change", fault(&AgentFaults::sessionChange), usualCourse},
        {"scales-out-of-range", fault(&AgentFaults::intervalOutOfRange), usualCourse},
        {"malformed-xml", fault(&AgentFaults::malformedXml), usualCourse},
        {"header-without-type", fault(&AgentFaults::headerWithoutType),
         [](RecordedSession& s) { s.runOutPhase(); }},
        {"huge-length", fault(&AgentFaults::hugeLength), usualCourse},
        {"negative-length", fault(&AgentFaults::negativeLength), usualCourse},
        {"not-inflating", fault(&AgentFaults::bodyNotInflating), usualCourse},
        {"close-mid-body", fault(&AgentFaults::closeMidBody), usualCourse},
        {"split",
         [](Options& o) {
             // Every seven bytes become a step of the script, so a 700-byte reply takes 100 steps.
             // Asking for little history and fetching only once keeps the script short.
             o.piece = 7;
             o.history = 1;
         },
         [](RecordedSession& s) { s.fetch(2); }},
        {"merged", [](Options& o) { o.merge = true; }, [](RecordedSession& s) { s.fetch(2); }},
        {"ended", nothing,
         [](RecordedSession& s) {
             s.fetch(2);
             s.end();
         }},
        {"tls-refused", nothing, [](RecordedSession& s) { s.refuseTls(); }},
        {"failed", nothing,
         [](RecordedSession& s) {
             s.fetch(2);
             s.fail();
         }},
    };
}

void add(Corpora& corpora, const QString& name, RecordedSession& session) {
    corpora.agentStream.append({name, session.script()});
    // A session that brought no statistics still gives a script but no entry here, so the two
    // lists may differ in length.
    if (const QByteArray bodies = session.bodies(); !bodies.isEmpty())
        corpora.replyBodies.append({name, bodies});
}

} // namespace

Corpora record() {
    Corpora corpora;
    for (const Scenario& scenario : scenarios()) {
        RecordedSession::Options options;
        scenario.configure(options);
        RecordedSession session(options);
        session.open();
        scenario.play(session);
        // Script and bodies are read only now, when the scenario has played to its end.
        add(corpora, scenario.name, session);
    }
    // One statistic at a time, so that each collector has seeds of its own.
    for (const QString& type : RecordedSession::statisticTypes()) {
        RecordedSession::Options options;
        // The session strips all other statistics from each fetch before the agent answers it.
        options.types = {type};
        RecordedSession session(options);
        session.open();
        usualCourse(session);
        add(corpora, "only-" + type, session);
    }
    return corpora;
}

} // namespace ProtocolSeeds
