#pragma once

#include "CollectorReplies.h"
#include "simulator/SimulatedAgent.h"

#include <memory>

// A simulated agent without sockets at a pinned time, and the history it sends a selected collector.
struct SimulatorHistory {
    static constexpr double kNow = 1700000000;

    SimulatedAgent agent{options()};

    // Asks for every storage mode of the collector, as a details page does, and files the reply into it.
    bool fetchAll(StatCollector& collector) {
        collector.selected = true;
        FetchAttributes attributes;
        attributes.protocol = 3;
        attributes.all = true;
        XmlElement request(QStringLiteral("ovk"));
        request.addAttribute(QStringLiteral("type"), QStringLiteral("103"));
        for (XmlElement& stat : collector.xmlRequestFromAttributes(attributes))
            request.addChild(std::move(stat));
        const QByteArray reply = agent.reply(request.toDocument());
        const QByteArray body = reply.mid(reply.indexOf("</ovk>") + 6);
        return !body.isEmpty() && feedReply(collector, body.toStdString());
    }

private:
    static AgentOptions options() {
        AgentOptions options;
        options.tls = false;
        options.clock = [] { return kNow; };
        return options;
    }
};
