/*
 * Plays the program's client against the simulated agent and records what reaches the client as
 * script steps. A public call moves the clock if needed and performs a step; then answerRequests
 * reads what the client wrote, has the agent answer and delivers the reply as further steps, until
 * no whole request is left. Steps that end or time out a connection are performed without
 * answering. Opening is not recorded, so a script starts from an opened client.
 */
#include "RecordedSession.h"

#include "collectors/StorageModes.h"
#include "connection/RemoteConnection.h"
#include "connection/ZLibSupport.h"

#include <QRegularExpression>

#include <cmath>

namespace {

AgentOptions withClock(AgentOptions options, const double& now) {
    // The clock refers to the caller's variable and reads it at each call, so raising m_now moves
    // the agent's time too. The variable must outlive the agent.
    options.clock = [&now] { return now; };
    return options;
}

// The body of a reply as the agent framed it, inflated; nothing for a reply without statistics.
std::optional<QByteArray> statisticsBody(const QByteArray& reply) {
    static const QRegularExpression announcement(R"re(^<ovk type="105" length="(\d+)"( c="1")?></ovk>)re");
    // The header fits in the first 100 bytes, and Latin-1 gives one character per byte, so the
    // matched length is also the body's offset.
    const QRegularExpressionMatch match = announcement.match(QString::fromLatin1(reply.left(100)));
    if (!match.hasMatch())
        return reply.contains("<stat") ? std::optional(reply) : std::nullopt;
    const QByteArray body = reply.mid(match.capturedLength(), match.captured(1).toLongLong());
    if (match.captured(2).isEmpty())
        return body;
    return ZLibSupport::inflate(body, RemoteConnection::replyLimit);
}

bool isFetch(const RequestDocument& request) {
    return request.type() == QLatin1String("103");
}

// The fetch as a client would send it that holds all but the newest samples of each scale.
void holdAllBut(RequestDocument& fetch, qint64 newest, double now) {
    const auto hold = [&](QList<double>& identifiers) {
        for (int mode = 0; mode < identifiers.size() && StorageModes::isValid(mode); ++mode) {
            // A sample is numbered by its slot since time zero. With slots of 60 seconds and a
            // clock at 6030, the newest is 100; keeping one sample claims 99 as held. The maximum
            // below leaves a client that already holds more as it is.
            const double newestHere = std::floor(now / double(StorageModes::kSecondsPerSlot[mode]));
            identifiers[mode] = std::max(identifiers[mode], newestHere - double(newest));
        }
    };
    for (StatRequest& stat : fetch.stats()) {
        hold(stat.identifiers);
        for (ItemGroup& group : stat.groups)
            hold(group.identifiers);
    }
}

} // namespace

QStringList RecordedSession::statisticTypes() {
    return AgentCore(AgentOptions()).computer().types();
}

RecordedSession::RecordedSession(const Options& options)
    : m_options(options)
    , m_agent(withClock(options.agent, m_now))
    , m_session(m_agent) {}

void RecordedSession::open() {
    m_client.open();
    answerRequests();
}

void RecordedSession::sendPasscode(const QString& passcode) {
    act(AgentScript::Action::Passcode, passcode.toUtf8());
    answerRequests();
}

void RecordedSession::fetch(double seconds) {
    // The clock moves first, so that the request and its reply both see the new time.
    m_now += seconds;
    act(AgentScript::Action::Fetch);
    answerRequests();
}

void RecordedSession::fetchHistory(double seconds) {
    m_now += seconds;
    act(AgentScript::Action::History);
    answerRequests();
}

void RecordedSession::runOutPhase() {
    act(AgentScript::Action::PhaseRunsOut);
}

void RecordedSession::end() {
    act(AgentScript::Action::End);
}

void RecordedSession::fail() {
    act(AgentScript::Action::Fail);
}

void RecordedSession::refuseTls() {
    act(AgentScript::Action::RefuseTls);
}

void RecordedSession::answerRequests() {
    int unanswered = 0;
    while (true) {
        // Read afresh in every round, because a delivered reply can make the client write its next
        // request. Only the bytes past m_answered are new; a shorter stream yields none and resets
        // the mark.
        const QByteArray written = m_client.written();
        m_framer.append(written.mid(m_answered));
        m_answered = written.size();
        const std::optional<QByteArray> document = m_framer.next();
        if (!document)
            return;
        std::optional<RequestDocument> request = RequestDocument::parse(*document);
        // A request whose reply went ahead with the last one gets none of its own.
        if (!request || (unanswered > 0 && unanswered--))
            continue;
        if (isFetch(*request))
            adjustFetch(*request);
        AgentReply reply = m_session.answer(*request);
        if (m_options.merge && reply.closeAfter < 0) {
            if (const std::optional<AgentReply> ahead = m_session.answerAhead(*request)) {
                reply.bytes += ahead->bytes;
                // The agent's offset counts within the second reply and has to be moved behind the
                // first: 300 bytes joined by 200 that close after 50 give 500 - 200 + 50 = 350.
                reply.closeAfter =
                    ahead->closeAfter < 0 ? -1 : reply.bytes.size() - ahead->bytes.size() + ahead->closeAfter;
                ++unanswered;
            }
        }
        deliver(reply);
    }
}

void RecordedSession::adjustFetch(RequestDocument& fetch) const {
    // The order matters: extra statistics join first, so the type filter applies to them too, and
    // the history limit then covers whatever remains. An empty type list keeps everything.
    QList<StatRequest>& stats = fetch.stats();
    for (const StatRequest& extra : m_options.alsoAsked) {
        if (std::none_of(stats.begin(), stats.end(),
                         [&](const StatRequest& stat) { return stat.type == extra.type; }))
            stats.append(extra);
    }
    if (!m_options.types.isEmpty())
        stats.removeIf([&](const StatRequest& stat) { return !m_options.types.contains(stat.type); });
    if (m_options.history > 0)
        holdAllBut(fetch, m_options.history, m_now);
}

void RecordedSession::deliver(const AgentReply& reply) {
    const QByteArray bytes = reply.closeAfter < 0 ? reply.bytes : reply.bytes.left(reply.closeAfter);
    // Taken from the whole reply, even when the connection closes before all of it is delivered.
    if (const std::optional<QByteArray> body = statisticsBody(reply.bytes))
        m_bodies.append(*body);
    // A piece size of 7 splits 20 bytes into 7, 7 and 6. Without bytes the size may be 0, but then
    // the loop does not run.
    const qsizetype piece = m_options.piece > 0 ? m_options.piece : bytes.size();
    for (qsizetype start = 0; start < bytes.size(); start += piece)
        act(AgentScript::Action::Arrive, bytes.mid(start, piece));
    if (reply.closeAfter >= 0)
        act(AgentScript::Action::End);
}

void RecordedSession::act(AgentScript::Action action, const QByteArray& bytes) {
    // The client performs the very step that was stored, so the script cannot differ from what
    // happened.
    m_steps.append({action, bytes});
    m_client.perform(m_steps.last());
}
