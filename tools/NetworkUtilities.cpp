/*
 * Sets up the tools window with its two tabs and two pages, and swaps which page fills the content
 * area. ping() and trace() both go through showPage(), which puts one page's view into the window,
 * takes the other's out and recolours the tabs. As the window's delegate, this class keeps the
 * tabs centred on a resize and dims them while the window is not key. The constructor selects the
 * ping tab but places no page, so ping() or trace() has to be called before showing the window.
 */
#include "tools/NetworkUtilities.h"

#include "kit/InterfaceFonts.h"
#include "kit/ViewAnimation.h"
#include "panels/PanelConstraints.h"
#include "platform/Translations.h"

#include <QShortcut>

#include <cmath>

namespace {

constexpr int titleBarHeight = 42;
const QColor idleTabText = QColor::fromRgbF(0.552, 0.552, 0.552);

} // namespace

NetworkUtilities::NetworkUtilities(VNKPing& ping, VNKTrace& trace, UserDefaults& defaults)
    : m_window(std::make_unique<ZADWindow>())
    , m_pingController(std::make_unique<PingController>(ping, defaults))
    , m_traceController(std::make_unique<TraceController>(trace, defaults)) {
    ZADWindow* window = m_window.get();
    window->setWindowTitle(translatedString(QStringLiteral("Network Tools")));
    // The main window's closing ends the program, whether or not the tools are open.
    window->setAttribute(Qt::WA_QuitOnClose, false);
    window->setMinimumSize(460, 300);
    window->resize(620, 480);
    window->setTitleBarHeight(titleBarHeight);
    new QShortcut(QKeySequence::Close, window, window, &QWidget::close);
    window->setCenterTrafficLightButtons(true);
    window->setTrafficLightButtonsLeftMargin(window->trafficLightButtonsLeftMargin() + 2);
    window->setNeedsLayout();

    m_tabGroup = new QWidget(window->titleBarView());
    m_pingButton = makeTab(QStringLiteral("left"), QStringLiteral("Ping"), 0, &NetworkUtilities::ping);
    m_pingButton->setSelected(true);
    m_pingButton->setTextOffset(QPointF(1, 0));
    // The first tab is 94 wide and this one starts at 89, so the two overlap by 5.
    m_traceButton = makeTab(QStringLiteral("right"), QStringLiteral("Trace"), 89, &NetworkUtilities::trace);
    m_traceButton->setTextOffset(QPointF(-1, 0));
    // Called by hand for the first placement, since the delegate is not set yet.
    windowDidResize(window);

    // Set once the tab group exists, because windowDidResize() uses it unchecked, and before the
    // saved frame is asked for, which may change the size.
    window->setDelegate(this);
    if (!window->setFrameAutosaveName(QStringLiteral("network"), defaults))
        window->center();
}

NetworkUtilities::~NetworkUtilities() {
    // The window is the first member and so the last destroyed, after both pages. Without a
    // delegate it can't call back into an object that is already partly gone.
    m_window->setDelegate(nullptr);
}

int NetworkUtilities::tabGroupX(int titleBarWidth) {
    // A bar 620 wide gives (620 - 188) / 2 = 216, and 621 gives 216 as well, since half points
    // round down.
    return int(std::floor((titleBarWidth - tabGroupWidth) * 0.5));
}

VNKButton* NetworkUtilities::makeTab(const QString& side, const QString& title, int x,
                                     void (NetworkUtilities::*show)()) {
    auto* tab = new VNKButton(m_tabGroup);
    const QString image = QStringLiteral("toolbar-tab-") + side;
    tab->setImage(KitImage::named(image));
    tab->setAlternateImage(KitImage::named(image + QStringLiteral("-down")));
    tab->setSelectedImage(KitImage::named(image + QStringLiteral("-selected")));
    tab->setTitle(translatedString(title));
    tab->setTextColor(idleTabText);
    tab->setFont(systemFontOfSize(13));
    tab->setSelectedDisabledAlternate(true);
    tab->setTapaction(VNKTargetItem::itemWithTarget(this, show));
    tab->setGeometry(x, 0, 94, 28);
    return tab;
}

void NetworkUtilities::ping() {
    showPage(*m_pingController, m_pingButton, *m_traceController, m_traceButton);
}

void NetworkUtilities::trace() {
    showPage(*m_traceController, m_traceButton, *m_pingController, m_pingButton);
}

void NetworkUtilities::showPage(NetworkToolPage& shown, VNKButton* shownTab, NetworkToolPage& hidden,
                                VNKButton* hiddenTab) {
    QWidget* content = m_window->contentView();
    pinVertically(shown.view(), content, 0, 0);
    pinHorizontally(shown.view(), content, 0);
    // A page that has not been shown yet has no parent and is left alone. Taking the view out
    // hides it without deleting it; the page still owns it and goes on writing to it.
    if (hidden.view()->parentWidget() == content)
        hidden.view()->setParent(nullptr);
    shownTab->setTextColor(Qt::white);
    shownTab->setSelected(true);
    hiddenTab->setTextColor(idleTabText);
    hiddenTab->setSelected(false);
}

void NetworkUtilities::windowDidResize(ZADWindow* window) {
    // A height of 28 at 7 leaves 7 below as well in the title bar of 42.
    m_tabGroup->setGeometry(tabGroupX(window->titleBarView()->width()), 7, tabGroupWidth, 28);
}

void NetworkUtilities::windowDidBecomeKey(ZADWindow*) {
    setTabsAlpha(1.0);
}

void NetworkUtilities::windowDidResignKey(ZADWindow*) {
    setTabsAlpha(0.5);
}

void NetworkUtilities::setTabsAlpha(qreal alpha) {
    ViewAnimation::setAlpha(m_pingButton, alpha);
    ViewAnimation::setAlpha(m_traceButton, alpha);
}
