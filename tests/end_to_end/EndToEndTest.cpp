// The whole program against the simulated agent: it starts with a profile of its own, the user selects the
// agent's row, and the live CPU panel shows the agent's own figures.
#include "RunningProgram.h"
#include "TestSupport.h"
#include "connection/RemoteConnectionOVS.h"
#include "kit/NSLabel.h"
#include "kit/ZADWindow.h"
#include "panels/Server.h"
#include "panels/StatInterface.h"
#include "panels/StatInterfaceLegendTextItem.h"
#include "platform/CFormat.h"
#include "shell/OrvixViewController.h"
#include "shell/WelcomeViewController.h"
#include "simulator/SimulatedAgent.h"

#include <QDir>
#include <QImage>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

// The newest two live CPU samples of a reply, as (identifier, user) pairs, oldest first.
QList<std::pair<qint64, double>> newestCpuSamples(const QByteArray& reply) {
    // The body follows the header, which ends with its own closing tag.
    const qsizetype bodyStart = reply.indexOf("</ovk>") + 6;
    QXmlStreamReader xml(reply.mid(bodyStart));
    QList<std::pair<qint64, double>> samples;
    bool liveCpu = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"stat")
            liveCpu = xml.attributes().value("type") == u"cpu" && xml.attributes().value("interval") == u"0";
        else if (xml.isEndElement() && xml.name() == u"stat")
            liveCpu = false;
        else if (liveCpu && xml.isStartElement() && xml.name() == u"s")
            samples.append(
                {xml.attributes().value("sample").toLongLong(), xml.attributes().value("u").toDouble()});
    }
    return samples.mid(std::max<qsizetype>(0, samples.size() - 2));
}

QByteArray firstFetch(const SimulatedAgent& agent) {
    for (const QByteArray& request : agent.requests())
        if (request.contains("type=\"103\""))
            return request;
    return {};
}

QString shownUserFigure(Server* server) {
    StatInterface* cpu = server->interfaceWithKey("cpu");
    if (!cpu)
        return {};
    auto* row = cpu->object<StatInterfaceLegendTextItem>("user");
    return row && row->value() ? row->value()->text() : QString();
}

} // namespace

TEST(EndToEnd, TheSelectedAgentsCpuFiguresAppearInItsPanel) {
    AgentOptions options;
    options.name = "Simulated Agent";
    // A still clock: every reply to the same request is the same, and no later reply changes the panel.
    options.clock = [] { return 1.8e9; };
    SimulatedAgent agent(options);
    ASSERT_TRUE(agent.start());
    RunningProgram program("end-to-end",
                           {RunningProgram::serverRecord("sim", "Simulated Agent", agent.port())});
    OrvixViewController* controller = program.delegate().viewController();
    EXPECT_EQ(program.shownPage(), controller->welcomeView());

    Server* server = program.server("sim");
    ASSERT_NE(server, nullptr);
    RunningProgram::click(server->sourceListItem());
    EXPECT_EQ(program.shownPage(), controller->connectingErrorView());
    ASSERT_TRUE(program.waitForLog("Server 'Simulated Agent' Connected"));
    // The panel shows the figures once the first data set's step is over.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return !shownUserFigure(server).isEmpty() && !server->connection()->handlingReply(); }));
    EXPECT_EQ(program.shownPage(), server->viewController());

    const QList<std::pair<qint64, double>> samples = newestCpuSamples(agent.reply(firstFetch(agent)));
    ASSERT_EQ(samples.size(), 2);
    ASSERT_EQ(samples[1].first, samples[0].first + 1);
    EXPECT_EQ(shownUserFigure(server), cFormat("%.1f%%", (samples[0].second + samples[1].second) / 2));

    const QImage shot = program.delegate().window()->grab().toImage();
    const QString path = QDir(TestSupport::freshFolder("end-to-end-shot")).filePath("connected.png");
    EXPECT_TRUE(shot.save(path)) << path.toStdString();
    // Something is drawn beside the dark page: the panel's light figures.
    EXPECT_GT(shot.size().width(), 0);
    EXPECT_NE(shot.pixelColor(shot.width() / 2, 80), shot.pixelColor(shot.width() - 5, shot.height() - 5));
}
