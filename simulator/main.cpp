#include "simulator/BonjourAnnouncer.h"
#include "simulator/SimulatedAgent.h"
#include "simulator/SimulatorCommandLine.h"

#include <QCoreApplication>
#include <QTextStream>

#include <memory>
#include <vector>

namespace {

using Agents = std::vector<std::unique_ptr<SimulatedAgent>>;

AgentOptions optionsOfAgent(const SimulatorCommandLine& line, int index) {
    AgentOptions options = line.options;
    if (index > 0) {
        options.name = QStringLiteral("%1 %2").arg(line.options.name).arg(index + 1);
        options.seed = line.options.seed + quint64(index);
    }
    return options;
}

// The agents on consecutive ports from the first one; with port 0, from a free port that has enough free
// ports after it.
Agents startAgents(const SimulatorCommandLine& line) {
    const int attempts = line.port == 0 ? 20 : 1;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        Agents agents;
        quint16 port = line.port;
        for (int i = 0; i < line.servers; ++i) {
            auto agent = std::make_unique<SimulatedAgent>(optionsOfAgent(line, i));
            if (!agent->start(port))
                break;
            port = quint16(agent->port() + 1);
            agents.push_back(std::move(agent));
        }
        if (int(agents.size()) == line.servers)
            return agents;
    }
    return {};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    SimulatorCommandLine line = SimulatorCommandLine::parse(application.arguments());
    if (!line.help.isEmpty()) {
        out << line.help;
        return 0;
    }
    if (!line.error.isEmpty()) {
        err << "simulator: " << line.error << "\n";
        return 2;
    }
    if (line.options.tls && line.options.certificate.isNull()) {
        // One identity for every agent of the run.
        const SimulatedAgent first(line.options);
        line.options.certificate = first.options().certificate;
        line.options.key = first.options().key;
    }
    const Agents agents = startAgents(line);
    if (agents.empty()) {
        err << "simulator: cannot listen on port " << line.port << "\n";
        return 1;
    }
    for (const auto& agent : agents) {
        out << "Agent \"" << agent->options().name << "\" listening on "
            << (agent->options().listensOnNetwork ? "every address" : "127.0.0.1 and ::1") << " port "
            << agent->port() << (agent->options().tls ? " with TLS" : " without TLS") << Qt::endl;
    }
    std::unique_ptr<BonjourAnnouncer> announcer;
    if (line.announce) {
        QList<BonjourAnnouncer::Service> services;
        for (const auto& agent : agents)
            services.append(BonjourAnnouncer::serviceOf(*agent));
        announcer = std::make_unique<BonjourAnnouncer>(services);
        announcer->start();
    }
    return application.exec();
}
