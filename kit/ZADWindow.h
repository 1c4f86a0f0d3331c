#pragma once

#include "kit/ZADWindowDelegate.h"
#include "kit/ZADWindowDelegateProxy.h"

#include <QString>
#include <QTimer>
#include <QWidget>

#include <chrono>

class UserDefaults;
class ZADWindowControls;

// The program's main windows: no frame from the window manager, but a title bar of our own that may be
// taller than a usual one and holds the program's title and toolbar, the three traffic lights drawn by us,
// dragging and double-click zoom through the window system, and resizing at the window's edges. Delegate
// messages reach the window first, then the delegate the program set.
class ZADWindow : public QWidget, public ZADWindowDelegate {
    Q_OBJECT
public:
    explicit ZADWindow(QWidget* parent = nullptr);
    ~ZADWindow() override;

    // The height of a usual title bar; the least this window's title bar may have.
    static double defaultTitleBarHeight() { return 28; }
    // How far from the window's edge a press resizes the window.
    static constexpr int resizeMargin = 5;

    ZADWindowDelegate* delegate() const { return m_proxy.secondaryDelegate; }
    // Not owned; it must outlive the window or be set back to null.
    void setDelegate(ZADWindowDelegate* delegate) { m_proxy.secondaryDelegate = delegate; }

    // The title bar across the top, for the program's title and toolbar buttons; the content below it.
    QWidget* titleBarView() const { return m_titleBarView; }
    QWidget* contentView() const { return m_contentView; }
    ZADWindowControls* controls() const { return m_controls; }

    // 0 until set.
    double titleBarHeight() const { return m_titleBarHeight; }
    // At least the usual height. The window grows or shrinks by the change, so its content keeps its size.
    void setTitleBarHeight(double height);

    bool centerTrafficLightButtons() const { return m_centerTrafficLightButtons; }
    void setCenterTrafficLightButtons(bool center);
    // Applied by the next layout.
    double trafficLightButtonsLeftMargin() const { return m_trafficLightButtonsLeftMargin; }
    void setTrafficLightButtonsLeftMargin(double margin) { m_trafficLightButtonsLeftMargin = margin; }
    double trafficLightButtonsTopMargin() const { return m_trafficLightButtonsTopMargin; }
    void setTrafficLightButtonsTopMargin(double margin) { m_trafficLightButtonsTopMargin = margin; }

    // Puts the new view in the old one's place, as the content view (or title bar view) or among its
    // superview's subviews: with resizing, at the old view's frame. The old view's subviews move into the new
    // one, keeping their frames and how they follow their superview's size; the old view is deleted once
    // control returns to the event loop.
    void replaceSubview(QWidget* oldView, QWidget* newView, bool resizing);
    // The same with a new view of that class at the old view's frame.
    template <typename View> View* replaceSubview(QWidget* oldView) {
        auto* view = new View;
        view->setGeometry(oldView->geometry());
        replaceSubview(oldView, view, true);
        return view;
    }

    // Places the traffic lights: side by side from the left margin, centred in the title bar or at the top
    // margin.
    void setNeedsLayout();

    // The zoom light: full screen on and off (the minimise light works only outside full screen); with
    // Alt held, zoom instead.
    void customZoom(Qt::KeyboardModifiers modifiers);
    // Maximised and back, as a double click on the title bar does.
    void zoom();
    // How long after a full-screen change the lights forget the pointer.
    std::chrono::milliseconds hoverResetDelay{500};

    // The window's frame is kept in the defaults under the name and restored from there now, when it fits
    // a screen; answers whether it was.
    bool setFrameAutosaveName(const QString& name, UserDefaults& defaults);
    // In the middle of the screen it is on, a little above the centre.
    void center();

    void windowDidResize(ZADWindow* window) override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    double shownTitleBarHeight() const;
    void layoutViews();
    Qt::Edges edgesAt(const QPoint& position) const;
    bool handleWindowMouse(QEvent* event);
    bool handleTitleBarMouse(QEvent* event);
    void saveFrame();

    ZADWindowDelegateProxy m_proxy;
    QWidget* m_titleBarView;
    QWidget* m_contentView;
    ZADWindowControls* m_controls;
    double m_titleBarHeight = 0;
    bool m_centerTrafficLightButtons = true;
    double m_trafficLightButtonsLeftMargin = 7;
    double m_trafficLightButtonsTopMargin = 7;
    bool m_filteringWindow = false;
    bool m_titleBarPressed = false;

    QString m_frameAutosaveName;
    UserDefaults* m_frameDefaults = nullptr;
    QTimer m_frameSaveTimer;
};
