/*
 * Answers the requests of one connection by their type, and spoils the replies as the agent's
 * faults demand. The hello settles whether bodies may be compressed and the passcode opens the way
 * to fetches; until then a fetch gets the same bare "104" as an unknown request. A fetch takes the
 * simulated computer's statistics through a chain of steps, each of which returns a changed body,
 * and leaves the framing to ReplyFraming. Options, faults and the session number belong to the
 * AgentCore and are shared with the agent's other connections.
 */
#include "simulator/AgentSession.h"

#include "platform/LenientNumbers.h"
#include "simulator/Compression.h"
#include "simulator/ReplyFraming.h"
#include "simulator/StorageModes.h"

namespace {

const QString typeKey = QStringLiteral("type");

AgentReply nothing() {
    return {ReplyFraming::header({{typeKey, QStringLiteral("104")}})};
}

// The fetch that a client sends once it holds everything this one was answered with.
RequestDocument advanced(RequestDocument fetch, double now) {
    // The position in the list is the storage mode, so each identifier is replaced by the newest
    // one of its own scale at `now`.
    const auto advance = [now](QList<double>& identifiers) {
        for (int mode = 0; mode < identifiers.size(); ++mode)
            identifiers[mode] = double(StorageModes::newestIdentifier(mode, now));
    };
    for (StatRequest& stat : fetch.stats()) {
        advance(stat.identifiers);
        for (ItemGroup& group : stat.groups)
            advance(group.identifiers);
    }
    return fetch;
}

} // namespace

// The member m_agent is declared before m_authorised and so is set first, which
// asksForAuthorisation() relies on. Without a passcode the session starts out authorised.
AgentSession::AgentSession(AgentCore& agent, bool authorised)
    : m_agent(agent)
    , m_authorised(authorised || !asksForAuthorisation()) {}

AgentReply AgentSession::answer(const RequestDocument& request) {
    const QString type = request.type();
    const AgentFaults& faults = m_agent.faults();
    if (type == QLatin1String("100")) {
        // This runs even when a stray header replaces its reply, because hello() also records
        // whether the client inflates.
        const AgentReply welcome = hello(request);
        return faults.helloAnswer ? AgentReply{ReplyFraming::strayHeader(*faults.helloAnswer)} : welcome;
    }
    if (type == QLatin1String("101"))
        return faults.detailsAnswer ? AgentReply{ReplyFraming::strayHeader(*faults.detailsAnswer)}
                                    : details();
    if (type == QLatin1String("102"))
        return passcode(request);
    if (type == QLatin1String("103"))
        return fetch(request);
    return nothing();
}

std::optional<AgentReply> AgentSession::answerAhead(const RequestDocument& answered) {
    if (answered.type() == QLatin1String("100"))
        return details();
    // The guessed request goes through fetch() like a real one, so it counts in m_fetchesAnswered
    // and moves the faults that change by round on by one.
    if (answered.type() == QLatin1String("103"))
        return fetch(advanced(answered, m_agent.now()));
    return std::nullopt;
}

AgentReply AgentSession::hello(const RequestDocument& request) {
    m_clientInflates = LenientNumbers::toBool(request.attribute(QStringLiteral("compression")));
    return {
        ReplyFraming::header({{typeKey, QStringLiteral("100")},
                              {QStringLiteral("protocol"), QString::number(m_agent.options().protocol)}})};
}

AgentReply AgentSession::details() {
    const AgentOptions& options = m_agent.options();
    // 0 asks for nothing, 1 for a passcode of digits, 2 for a free-text password.
    const int auth = !asksForAuthorisation() ? 0 : options.textPassword ? 2 : 1;
    return {ReplyFraming::header({
        {typeKey, QStringLiteral("101")},
        {QStringLiteral("protocol"), QString::number(options.protocol)},
        {QStringLiteral("uuid"), m_agent.uuid()},
        {QStringLiteral("version"), QStringLiteral("3.2")},
        {QStringLiteral("build"), QStringLiteral("320")},
        {QStringLiteral("model"), m_agent.model()},
        {QStringLiteral("os"), m_agent.osVersion()},
        {QStringLiteral("platform"), QString::number(options.platform)},
        {QStringLiteral("history"), QStringLiteral("1")},
        {QStringLiteral("session"), QString::number(m_agent.session())},
        {QStringLiteral("auth"), QString::number(auth)},
    })};
}

// Answers "103" once the client is let in and "102" on refusal. Authorisation is never taken back:
// a wrong code after a right one still gets "103".
AgentReply AgentSession::passcode(const RequestDocument& request) {
    // A wrong code is refused and the client may try again on the same connection.
    m_authorised = m_authorised || request.attribute(QStringLiteral("code")) == m_agent.options().passcode;
    return {ReplyFraming::header({{typeKey, m_authorised ? QStringLiteral("103") : QStringLiteral("102")}})};
}

AgentReply AgentSession::fetch(const RequestDocument& request) {
    if (!m_authorised)
        return nothing();
    // A copy, so that the damage to the first body below lasts for this reply only and the agent's
    // own switches stay as they are.
    AgentFaults faults = m_agent.faults();
    if (faults.fetchAnswer)
        return {ReplyFraming::strayHeader(*faults.fetchAnswer)};
    faults.bodyNotInflating = faults.bodyNotInflating || (faults.damagedFirstBody && m_fetchesAnswered == 0);
    // The number must change before the body is built, since the statistics carry it.
    if (faults.sessionChange)
        m_agent.changeSession();
    const double now = m_agent.now();
    const int protocol = m_agent.options().protocol;
    const bool copied = faults.churnAll || faults.churnValues;
    const ItemCopies copies{copied ? AgentFaults::kChurnAllItems : 0, m_fetchesAnswered, faults.churnValues};
    QByteArray body = m_agent.computer().statistics(request, now, m_agent.session(), protocol, copies);
    if (faults.intervalOutOfRange)
        body = ReplyFraming::withScalesOutOfRange(body, now, m_agent.session());
    if (faults.itemFlood || faults.bareItemFlood)
        body = ReplyFraming::withInterfaces(body, now, m_agent.session(), 0, AgentFaults::kFloodItems,
                                            faults.itemFlood);
    // The first fetch gets keys 0 to 3999, the second 4000 to 7999, so no key comes back on this
    // connection.
    if (faults.keyChurn) {
        body = ReplyFraming::withInterfaces(body, now, m_agent.session(),
                                            m_fetchesAnswered * AgentFaults::kChurnItems,
                                            AgentFaults::kChurnItems, true);
    }
    if (faults.historyFlood)
        body = ReplyFraming::withHistoryFlood(body, now, m_agent.session(), m_fetchesAnswered);
    // Counted only after the steps that use the number as their round, which therefore starts at
    // 0. Refused fetches and those answered by a stray header do not count.
    ++m_fetchesAnswered;
    // The steps from here on can still add to a broken body, because malformed() puts a closing
    // root tag at its end.
    if (faults.malformedXml)
        body = ReplyFraming::malformed(body);
    if (faults.nestedHeaders)
        body = ReplyFraming::withNestedHeaders(body);
    if (faults.manyHellos)
        body = ReplyFraming::withHellos(body, 10000);
    if (faults.deepNesting)
        body = ReplyFraming::withDeepNesting(body, 100000);
    const bool compress = m_agent.options().compress && m_clientInflates;
    if (faults.fullReply) {
        // Stored blocks add 5 bytes each and the stream 6 more. For 67108864 bytes on the wire
        // that makes 1024 blocks and 67103738 bytes of content.
        const qint64 size = compress ? Compression::storedContentSize(AgentFaults::kFullReplyBytes)
                                     : AgentFaults::kFullReplyBytes;
        body = ReplyFraming::filledTo(body, now, m_agent.session(), size);
    }
    if (faults.hugeAttribute)
        body = ReplyFraming::withHugeToken(body, "<s v=\"", "\"/>", AgentFaults::kFullReplyBytes);
    if (faults.hugeComment)
        body = ReplyFraming::withHugeToken(body, "<!--", "-->", AgentFaults::kFullReplyBytes);
    if (faults.distinctElements || faults.distinctAttributes)
        body = ReplyFraming::withDistinctNames(body, faults.distinctAttributes, AgentFaults::kFullReplyBytes);
    return ReplyFraming::statistics(body, faults, compress, protocol);
}
