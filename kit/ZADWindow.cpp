/*
 * Runs a frameless window that does the work of a frame itself: it stacks a title bar above a
 * content view, paints the bar, and hands moves and edge resizing to the window system. Pointer
 * input arrives through two event filters: one on the native window, installed when the window is
 * shown, watches the edges, and one on the title bar view handles drags and double clicks. Moves
 * and resizes also restart a timer that writes the frame to the defaults, once an autosave name
 * has been set.
 */
#include "kit/ZADWindow.h"

#include "kit/Autoresizing.h"
#include "kit/ZADWindowButton.h"
#include "kit/ZADWindowControls.h"
#include "platform/UserDefaults.h"

#include <QGuiApplication>
#include <QLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace {

constexpr int buttonSpacing = 6;

QString frameKey(const QString& name) {
    // Saving and restoring share this key; with another prefix, frames already stored would no
    // longer be found.
    return QStringLiteral("Window Frame ") + name;
}

} // namespace

ZADWindow::ZADWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_titleBarView(new QWidget(this))
    , m_contentView(new QWidget(this))
    , m_controls(new ZADWindowControls(m_titleBarView)) {
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    // The window is its own first delegate, so the resize message sent by resizeEvent comes back
    // to windowDidResize, which places the lights.
    m_proxy.firstDelegate = this;
    m_titleBarView->installEventFilter(this);

    ZADWindowControls* controls = m_controls;
    const int step = ZADWindowButton::size + buttonSpacing;
    // Two steps and one button wide, so no gap follows the last light.
    controls->resize(step * 2 + ZADWindowButton::size, ZADWindowButton::size);
    QList<ZADWindowButton*> buttons{controls->close(), controls->min(), controls->zoom()};
    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->move(step * i, 0);
    QObject::connect(controls->close(), &QAbstractButton::clicked, this, &QWidget::close);
    QObject::connect(controls->min(), &QAbstractButton::clicked, this, &QWidget::showMinimized);
    QObject::connect(controls->zoom(), &QAbstractButton::clicked, this,
                     [this] { customZoom(QGuiApplication::keyboardModifiers()); });

    m_frameSaveTimer.setSingleShot(true);
    // Each move or resize starts the wait again, so a drag is written once it has rested for half
    // a second.
    m_frameSaveTimer.setInterval(500);
    QObject::connect(&m_frameSaveTimer, &QTimer::timeout, this, &ZADWindow::saveFrame);
    layoutViews();
    setNeedsLayout();
}

ZADWindow::~ZADWindow() {
    // A running timer means a change not yet written. The defaults are used here, so they must
    // outlive the window.
    if (m_frameSaveTimer.isActive())
        saveFrame();
}

void ZADWindow::setTitleBarHeight(double height) {
    // Until a height is set the layout shows the usual one, so the change is counted from there: a
    // first call with 40 makes the window 12 taller, not 40.
    if (m_titleBarHeight == 0)
        m_titleBarHeight = defaultTitleBarHeight();
    const double newHeight = std::max(defaultTitleBarHeight(), height);
    const int change = int(newHeight - m_titleBarHeight);
    m_titleBarHeight = newHeight;
    setNeedsLayout();
    resize(width(), std::max(0, this->height() + change));
    // A hidden window gets its resize event only when it is shown, so the views are placed here
    // directly.
    layoutViews();
}

void ZADWindow::setCenterTrafficLightButtons(bool center) {
    m_centerTrafficLightButtons = center;
    setNeedsLayout();
}

// Moves the lights at once rather than marking work for later. The margin setters do not call it,
// so a new margin shows after the next resize, show or direct call. The top margin counts only
// when centring is off.
void ZADWindow::setNeedsLayout() {
    const int y = m_centerTrafficLightButtons ? int((shownTitleBarHeight() - ZADWindowButton::size) / 2)
                                              : int(m_trafficLightButtonsTopMargin);
    m_controls->move(int(m_trafficLightButtonsLeftMargin), y);
}

void ZADWindow::replaceSubview(QWidget* oldView, QWidget* newView, bool resizing) {
    if (!oldView || !newView || oldView == newView)
        return;
    if (resizing)
        newView->setGeometry(oldView->geometry());
    QWidget* superview = oldView->parentWidget();
    if (superview && superview->layout()) {
        // The layout hands back the item that held the old view, and the caller has to delete it.
        delete superview->layout()->replaceWidget(oldView, newView);
    } else {
        newView->setParent(superview);
        // Directly beneath the old view, so the new one has the same place in the stacking order
        // once the old one goes.
        newView->stackUnder(oldView);
    }
    // Reparenting hides a widget, so the state is copied afterwards. isHidden tells the view's own
    // setting, even while the window itself is not shown.
    newView->setHidden(oldView->isHidden());
    // The members must name the new view before layoutViews runs, or it would place the old one.
    if (oldView == m_contentView)
        m_contentView = newView;
    if (oldView == m_titleBarView) {
        m_titleBarView = newView;
        newView->installEventFilter(this);
    }
    layoutViews();
    // In the new view's final place, so that the subviews follow its size from there.
    for (QWidget* subview : oldView->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (subview->layout())
            qWarning("WARNING: [%s %s] does not work yet with NSView instances, that use auto-layout.",
                     metaObject()->className(), "replaceSubview");
        // Mask, frame and hidden state are read before the subview changes parent and put back
        // after it, since setParent hides the subview.
        const int mask = Autoresizing::mask(subview);
        const QRect frame = subview->geometry();
        const bool hidden = subview->isHidden();
        // When the title bar view is replaced, this also carries over the traffic lights, which
        // are its children and would otherwise be deleted with it.
        subview->setParent(newView);
        subview->setGeometry(frame);
        subview->setHidden(hidden);
        if (mask != Autoresizing::NotSizable)
            Autoresizing::setMask(subview, mask);
    }
    oldView->hide();
    oldView->setParent(nullptr);
    oldView->deleteLater();
    setNeedsLayout();
}

void ZADWindow::customZoom(Qt::KeyboardModifiers modifiers) {
    if (modifiers & Qt::AltModifier) {
        zoom();
        return;
    }
    if (isFullScreen())
        showNormal();
    else
        showFullScreen();
    // Read after the switch: entering full screen disables the light, leaving it enables it again.
    m_controls->min()->setEnabled(!isFullScreen());
    // The controls are the timer's context, so the call is dropped if they are destroyed first.
    QTimer::singleShot(hoverResetDelay, m_controls,
                       [controls = m_controls] { controls->setMouseInside(false); });
}

void ZADWindow::zoom() {
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

bool ZADWindow::setFrameAutosaveName(const QString& name, UserDefaults& defaults) {
    // Recorded before the stored text is checked, so later changes are saved even when nothing
    // could be restored.
    m_frameAutosaveName = name;
    m_frameDefaults = &defaults;
    // The text is x, y, width and height, such as 100 80 900 600. A missing entry splits into no
    // parts and is refused.
    const QStringList parts = defaults.stringForKey(frameKey(name)).split(' ', Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return false;
    int numbers[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts[i].toInt(&ok);
        if (!ok)
            return false;
    }
    const QRect frame(numbers[0], numbers[1], numbers[2], numbers[3]);
    // The centre decides: a frame whose centre is on no screen, as after a monitor is unplugged,
    // is refused.
    QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen || frame.width() < minimumWidth() || frame.height() < minimumHeight())
        return false;
    // What sticks out is cut off, not shifted: on a screen 1920 wide, a frame at x 1500 and 800
    // wide comes back 420 wide if the minimum width allows.
    setGeometry(frame.intersected(screen->availableGeometry()));
    return true;
}

void ZADWindow::center() {
    QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!shown)
        return;
    const QRect area = shown->availableGeometry();
    // A third of the free height goes above: a window 700 high in an area of 1000 gets 100 above
    // and 200 below.
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 3);
}

void ZADWindow::saveFrame() {
    if (!m_frameDefaults || m_frameAutosaveName.isEmpty())
        return;
    // For a maximised or full-screen window the frame it will return to is stored, not the one
    // filling the screen.
    const QRect frame = (isMaximized() || isFullScreen()) ? normalGeometry() : geometry();
    if (!frame.isValid())
        return;
    // The order must match the one setFrameAutosaveName reads.
    m_frameDefaults->setObject(
        QStringLiteral("%1 %2 %3 %4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height()),
        frameKey(m_frameAutosaveName));
}

void ZADWindow::windowDidResize(ZADWindow*) {
    setNeedsLayout();
}

double ZADWindow::shownTitleBarHeight() const {
    return m_titleBarHeight > 0 ? m_titleBarHeight : defaultTitleBarHeight();
}

void ZADWindow::layoutViews() {
    const int bar = int(shownTitleBarHeight());
    m_titleBarView->setGeometry(0, 0, width(), bar);
    // A window lower than its bar gives the content no height instead of a negative one.
    m_contentView->setGeometry(0, bar, width(), std::max(0, height() - bar));
}

bool ZADWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) {
        m_controls->setNeedsDisplayForStandardWindowButtons();
        // paintEvent shades the bar by activation, so that strip alone needs repainting.
        update(0, 0, width(), int(shownTitleBarHeight()));
        m_proxy.forward(event->type() == QEvent::WindowActivate ? &ZADWindowDelegate::windowDidBecomeKey
                                                                : &ZADWindowDelegate::windowDidResignKey,
                        this);
    }
    return QWidget::event(event);
}

void ZADWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The views are placed before the message goes out, so delegates find the new layout.
    layoutViews();
    m_proxy.forward(&ZADWindowDelegate::windowDidResize, this);
    if (m_frameDefaults)
        m_frameSaveTimer.start();
}

void ZADWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (m_frameDefaults)
        m_frameSaveTimer.start();
}

void ZADWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The native window may not exist before the first show; the flag keeps later shows from
    // installing the filter again.
    if (!m_filteringWindow && windowHandle()) {
        windowHandle()->installEventFilter(this);
        m_filteringWindow = true;
    }
    setNeedsLayout();
}

void ZADWindow::closeEvent(QCloseEvent* event) {
    // Sent before the base class handles the event, while the window is still there to be asked.
    m_proxy.forward(&ZADWindowDelegate::windowWillClose, this);
    QWidget::closeEvent(event);
}

void ZADWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int bar = int(shownTitleBarHeight());
    const bool active = isActiveWindow();
    QLinearGradient shade(0, 0, 0, bar);
    // A factor of 100 leaves the colour as it is; 108 divides its brightness by 1.08, so an
    // inactive bar is slightly dimmer.
    shade.setColorAt(0, QColor::fromRgbF(0.20, 0.20, 0.21).darker(active ? 100 : 108));
    shade.setColorAt(1, QColor::fromRgbF(0.155, 0.155, 0.16).darker(active ? 100 : 108));
    painter.fillRect(0, 0, width(), bar, shade);
    // A line of light along the top edge, and a dark seam under the bar.
    painter.fillRect(0, 0, width(), 1, QColor(255, 255, 255, 18));
    // The seam is the bar's own last row: with a bar of 28 it is row 27, and the content starts at
    // 28.
    painter.fillRect(0, bar - 1, width(), 1, QColor::fromRgbF(0.05, 0.05, 0.05));
}

Qt::Edges ZADWindow::edgesAt(const QPoint& position) const {
    // A window that fills the screen has no edges to pull.
    if (isMaximized() || isFullScreen())
        return {};
    Qt::Edges edges;
    // In a window 400 wide, x from 0 to 4 is the left edge and 395 to 399 the right. A corner sets
    // two flags.
    if (position.x() < resizeMargin)
        edges |= Qt::LeftEdge;
    if (position.x() >= width() - resizeMargin)
        edges |= Qt::RightEdge;
    if (position.y() < resizeMargin)
        edges |= Qt::TopEdge;
    if (position.y() >= height() - resizeMargin)
        edges |= Qt::BottomEdge;
    return edges;
}

bool ZADWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowHandle())
        return handleWindowMouse(event);
    if (watched == m_titleBarView)
        return handleTitleBarMouse(event);
    return QWidget::eventFilter(watched, event);
}

// The window sees every pointer event before its views: near an edge it shows the resize pointer and a
// press resizes; Alt changes the zoom light's sign.
bool ZADWindow::handleWindowMouse(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // During a drag the pointer keeps its shape.
        if (mouse->buttons() != Qt::NoButton)
            return false;
        const Qt::Edges edges = edgesAt(mouse->position().toPoint());
        // Corners are tested first, because they would also match the single-edge tests further
        // down.
        if ((edges & Qt::LeftEdge && edges & Qt::TopEdge) ||
            (edges & Qt::RightEdge && edges & Qt::BottomEdge))
            setCursor(Qt::SizeFDiagCursor);
        else if ((edges & Qt::RightEdge && edges & Qt::TopEdge) ||
                 (edges & Qt::LeftEdge && edges & Qt::BottomEdge))
            setCursor(Qt::SizeBDiagCursor);
        else if (edges & (Qt::LeftEdge | Qt::RightEdge))
            setCursor(Qt::SizeHorCursor);
        else if (edges)
            setCursor(Qt::SizeVerCursor);
        else
            unsetCursor();
        return false;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const Qt::Edges edges = edgesAt(mouse->position().toPoint());
        // The press is taken only if the window system accepts the resize; otherwise it goes on to
        // the view under it.
        return mouse->button() == Qt::LeftButton && edges && windowHandle()->startSystemResize(edges);
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Alt && m_controls->mouseInside())
            m_controls->setNeedsDisplayForStandardWindowButtons();
        return false;
    default:
        return false;
    }
}

// A press on the bar itself (or on a label in it, which passes it on) that moves drags the window; a
// double click zooms it. The drag starts on the first move, so that the window system still sees the
// second click of a double click.
bool ZADWindow::handleTitleBarMouse(QEvent* event) {
    const QEvent::Type type = event->type();
    // Other events leave here, since the cast below is valid for mouse events alone.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    switch (type) {
    case QEvent::MouseButtonPress:
        m_titleBarPressed = mouse->button() == Qt::LeftButton;
        return m_titleBarPressed;
    case QEvent::MouseMove:
        if (m_titleBarPressed && (mouse->buttons() & Qt::LeftButton) && windowHandle()) {
            // Cleared before the move starts, so one press starts one move.
            m_titleBarPressed = false;
            windowHandle()->startSystemMove();
        }
        return false;
    case QEvent::MouseButtonRelease:
        m_titleBarPressed = false;
        return false;
    case QEvent::MouseButtonDblClick:
        if (mouse->button() != Qt::LeftButton)
            return false;
        // Without this, moving the pointer with the button still down could drag the window just
        // zoomed.
        m_titleBarPressed = false;
        zoom();
        return true;
    default:
        return false;
    }
}
