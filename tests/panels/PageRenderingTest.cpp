// A connected server's page and the CPU details page, rendered offscreen into PNG files of the build tree
// for a person to look at; the checks only make sure that something was drawn where the tiles stand.
#include "ServerFixture.h"
#include "TestSupport.h"
#include "panels/StatInterfaceCPU.h"

#include <QDir>
#include <QImage>

#include <cmath>

namespace {

class PageRendering : public ServerFixture {
protected:
    static QString picturePath(const QString& name) { return QDir::current().filePath(name); }
};

TEST_F(PageRendering, ConnectedServerAndCPUDetails) {
    server->serverOSVersion = "10.8.5";
    server->serverProtocolVersion = 3;
    connectAs(7,
              cpuSample(1000, 20, 8, 3) +
                  "<stat type=\"processes\" interval=\"0\"><item key=\"1\" name=\"kernel_task\" c=\"12.5\"/>"
                  "<item key=\"2\" name=\"WindowServer\" c=\"7.25\"/></stat>");
    server->didSelect();
    server->forceInterfaceUpdate();
    // Two minutes of live samples rising and falling.
    for (int second = 1; second <= 120; ++second)
        reply(cpuSample(1000 + second, 25 + 20 * std::sin(second / 6.0), 8 + 4 * std::cos(second / 4.0), 3));

    QWidget* page = server->viewController()->view();
    page->resize(660, 480);
    page->show();
    const QImage image = page->grab().toImage();
    ASSERT_TRUE(image.save(picturePath("panels-server-page.png")));
    EXPECT_NE(image.pixelColor(160, 100), image.pixelColor(2, 2));

    auto* cpu = qobject_cast<StatInterfaceCPU*>(server->interfaceWithKey("cpu"));
    cpu->selectDetails();
    reply(cpuSample(1121, 30, 8, 3) +
          "<stat type=\"processes\" interval=\"0\"><item key=\"1\" name=\"kernel_task\" "
          "c=\"12.5\"/><item key=\"2\" name=\"WindowServer\" c=\"7.25\"/></stat>");
    ASSERT_EQ(interface.pushed.size(), 1);
    QWidget* details = interface.pushed.first()->view();
    details->resize(320, 720);
    details->show();
    ASSERT_TRUE(details->grab().toImage().save(picturePath("panels-cpu-details.png")));
}

} // namespace
