#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <functional>

// What an agent and the user do on one connection, written as one byte string: the input of the stream
// fuzz target, and what the corpus maker records. Steps follow each other, each but the first introduced by
// the marker "\n@@" and a letter; the first step, and any of an unknown letter, is an arrival of bytes.
namespace AgentScript {

enum class Action : char {
    Arrive = 'a',       // the bytes arrive, in one piece
    Passcode = 'p',     // the user types the bytes as a passcode
    Fetch = 'f',        // the collectors fall due
    History = 'h',      // a details page asks for history
    PhaseRunsOut = 't', // the phase timer of connecting runs out
    End = 'e',          // the agent closes
    Fail = 'x',         // the connection fails
    RefuseTls = 's',    // the TLS handshake fails, which ends the attempt
};

struct Step {
    Action action = Action::Arrive;
    QByteArray bytes;
};

// Calls perform with each step in turn. A step's bytes are the script's own, not a copy: long scripts of
// many short steps are what the fuzzer makes, and each copy would cost an allocation.
void forEachStep(QByteArrayView script, const std::function<void(const Step&)>& perform);
QByteArray write(const QList<Step>& steps);

} // namespace AgentScript
