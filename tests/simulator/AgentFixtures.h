#pragma once

#include "AgentRequests.h"
#include "XmlTree.h"
#include "simulator/SimulatedAgent.h"

#include <memory>

// An agent without sockets whose clock the test moves.
struct OfflineAgent {
    static constexpr double start = 1700000000;

    std::shared_ptr<double> now = std::make_shared<double>(start);
    SimulatedAgent agent;

    explicit OfflineAgent(AgentOptions options = AgentOptions())
        : agent(withClock(std::move(options), now)) {}

    // The statistics document of the reply to a fetch with these "stat" children; empty when there is none.
    XmlTree fetch(const QByteArray& stats) { return bodyOf(agent.reply(AgentRequests::fetch(stats))); }

    static XmlTree bodyOf(const QByteArray& reply) {
        const qsizetype headerEnd = reply.indexOf("</ovk>") + 6;
        return XmlTree::parse(reply.mid(headerEnd)).value_or(XmlTree());
    }

private:
    static AgentOptions withClock(AgentOptions options, const std::shared_ptr<double>& now) {
        options.tls = false;
        options.clock = [now] { return *now; };
        return options;
    }
};
