#pragma once

#include "kit/VNKButton.h"
#include "kit/ZADWindow.h"
#include "kit/ZADWindowDelegate.h"
#include "tools/PingController.h"
#include "tools/TraceController.h"

#include <QObject>
#include <QPointer>

#include <memory>

class UserDefaults;
class VNKPing;
class VNKTrace;

// The network tools window: the ping page or the trace page below a title bar whose two tabs, centred,
// switch between them. The pages keep their results and their runs while the other is shown and while the
// window is closed: it only hides, and shows them again as they went on.
class NetworkUtilities : public QObject, public ZADWindowDelegate {
    Q_OBJECT
public:
    static constexpr int tabGroupWidth = 188;

    // The window's frame is kept in the defaults under "network", the pages' histories beside it.
    NetworkUtilities(VNKPing& ping, VNKTrace& trace, UserDefaults& defaults);
    ~NetworkUtilities() override;

    // Where the tab group stands in a title bar of that width.
    static int tabGroupX(int titleBarWidth);

    ZADWindow* window() const { return m_window.get(); }
    VNKButton* pingButton() const { return m_pingButton; }
    VNKButton* traceButton() const { return m_traceButton; }
    QWidget* tabGroup() const { return m_tabGroup; }
    PingController& pingController() { return *m_pingController; }
    TraceController& traceController() { return *m_traceController; }

    // Show the page in the window; the caller brings the window to the front.
    void ping();
    void trace();

    void windowDidResize(ZADWindow* window) override;
    void windowDidBecomeKey(ZADWindow* window) override;
    void windowDidResignKey(ZADWindow* window) override;

private:
    VNKButton* makeTab(const QString& side, const QString& title, int x, void (NetworkUtilities::*show)());
    void showPage(NetworkToolPage& shown, VNKButton* shownTab, NetworkToolPage& hidden, VNKButton* hiddenTab);
    void setTabsAlpha(qreal alpha);

    std::unique_ptr<ZADWindow> m_window;
    std::unique_ptr<PingController> m_pingController;
    std::unique_ptr<TraceController> m_traceController;
    QPointer<QWidget> m_tabGroup;
    QPointer<VNKButton> m_pingButton;
    QPointer<VNKButton> m_traceButton;
};
