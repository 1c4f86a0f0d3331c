// The program as its entry point starts it, watched from inside: once a panel of the selected server has
// drawn on the server's page, the probe says whose panels drew and ends with success. scripts/demo --check
// runs it in place of the program.
#include "panels/Server.h"
#include "panels/StatInterface.h"
#include "shell/OrvixViewController.h"
#include "shell/ProgramStart.h"
#include "shell/ServerManager.h"
#include "shell/VKNavigationController.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <cstdio>

namespace {

class PanelsDrawnWatch : public QObject {
public:
    explicit PanelsDrawnWatch(const AppDelegate& program) : m_program(program) {
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && m_drawn.isEmpty()) {
            if (const QString panel = shownPanelOf(watched); !panel.isEmpty()) {
                m_drawn = panel;
                // The rest of the window's paint pass first.
                QTimer::singleShot(0, this, &PanelsDrawnWatch::report);
            }
        }
        return false;
    }

private:
    // The selected server, while its page is the one shown.
    Server* shownServer() const {
        const OrvixViewController* controller = m_program.viewController();
        if (!controller || !controller->serverManager())
            return nullptr;
        Server* server = controller->serverManager()->selectedServer();
        const QList<VKViewController*> pages = controller->statNavigation()->viewControllers();
        return server && !pages.isEmpty() && pages.last() == server->viewController() ? server : nullptr;
    }

    // The key of the shown server's panel whose view the object is.
    QString shownPanelOf(QObject* object) const {
        const Server* server = shownServer();
        if (!server)
            return {};
        for (const auto& [key, panel] : server->statInterfaces())
            if (panel->view() == object && panel->view()->isVisible())
                return key;
        return {};
    }

    void report() {
        const Server* server = shownServer();
        if (!server) {
            m_drawn.clear();
            return;
        }
        QStringList panels;
        for (const auto& [key, panel] : server->statInterfaces())
            panels << key;
        std::printf("Panel '%s' of '%s' (%s) drew; its panels: %s\n", qPrintable(m_drawn),
                    qPrintable(server->name()),
                    server->type() == ServerCore::Bonjour ? "found by Bonjour" : "entered by hand",
                    qPrintable(panels.join(", ")));
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }

    const AppDelegate& m_program;
    QString m_drawn;
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const ProgramStart program;
    PanelsDrawnWatch watch(program.delegate());
    return application.exec();
}
