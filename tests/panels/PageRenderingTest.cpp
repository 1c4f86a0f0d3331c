// A connected server's page and the CPU details page, rendered offscreen: the tile, its title and its live
// graph where they belong on the page's colour, and the busiest processes in the details; also saved into
// PNG files of the build tree for a person to look at.
#include "ServerFixture.h"
#include "TestSupport.h"
#include "kit/NSLabel.h"
#include "panels/StatInterfaceCPU.h"

#include <QImage>

#include <cmath>

namespace {

class PageRendering : public ServerFixture {
protected:
    static QString picturePath(const QString& name) { return TestSupport::picturePath("panels/" + name); }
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
    const auto bluish = [&](int x, int y) {
        const QColor colour = image.pixelColor(x, y);
        return colour.blue() > colour.red() + 60;
    };
    // The page's colour where no tile stands, the tile's inside the first column.
    EXPECT_EQ(image.pixel(600, 300), QColor::fromRgbF(0.121f, 0.121f, 0.121f).rgb());
    EXPECT_EQ(image.pixel(14, 30), QColor::fromRgbF(0.16f, 0.16f, 0.16f).rgb());
    // The blue title over the tile's middle.
    bool title = false;
    for (int x = 150; x < 185 && !title; ++x)
        for (int y = 18; y < 32 && !title; ++y)
            title = bluish(x, y);
    EXPECT_TRUE(title);
    // Two minutes of samples fill the right end of the live graph only.
    EXPECT_TRUE(bluish(300, 420));
    EXPECT_FALSE(bluish(60, 420));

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
    // The busiest process first, with its share.
    QStringList shown;
    for (const NSLabel* label : details->findChildren<NSLabel*>())
        if (label->isVisibleTo(details) && !label->text().isEmpty())
            shown << label->text();
    const qsizetype kernel = shown.indexOf("kernel_task");
    ASSERT_GE(kernel, 0);
    EXPECT_LT(kernel, shown.indexOf("WindowServer"));
    EXPECT_EQ(shown.value(kernel + 1), "12.5%");
}

} // namespace
