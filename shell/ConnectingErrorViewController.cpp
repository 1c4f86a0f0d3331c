/*
 * Runs the one page used both while connecting and after a failure. Loading the interface hands
 * the views back through setOutlets, and only then can the dish get its frames. The page keeps a
 * uuid rather than a server, and looks the server up at each press of the button.
 */
#include "shell/ConnectingErrorViewController.h"

#include "connection/ServerCore.h"
#include "kit/AnimatedImageView.h"
#include "shell/InterfaceFiles.h"

#include <QTimer>

ConnectingErrorViewController::ConnectingErrorViewController(const QString& interfaceName) {
    InterfaceFiles::load(interfaceName, *this);
    // Still null if no builder ran, since only setOutlets fills it.
    if (!m_animationImageView)
        return;
    QList<KitImage> frames;
    for (int frame = 1; frame <= dishFrames; ++frame)
        frames << KitImage::named(QStringLiteral("dish-anim-%1").arg(frame));
    m_animationImageView->setAnimationImages(frames);
    m_animationImageView->setImage(frames.first());
    m_animationImageView->setAnimationDuration(0.5);
}

void ConnectingErrorViewController::setOutlets(VNKButton* button, NSLabel* line1,
                                               AnimatedImageView* animationImageView) {
    m_button = button;
    m_line1 = line1;
    m_animationImageView = animationImageView;
}

void ConnectingErrorViewController::willRemoveFromNavigationController(VKNavigationController*) {
    // The page can be removed and pushed again in one go. A view that has a parent by then is in
    // use, so its dish keeps turning.
    QTimer::singleShot(stopDelay, this, [this] {
        if (view() && !view()->parentWidget() && m_animationImageView)
            m_animationImageView->stopAnimating();
    });
}

ServerCore* ConnectingErrorViewController::server() const {
    return serverWithUUID ? serverWithUUID(uuid) : nullptr;
}

void ConnectingErrorViewController::retry() {
    if (ServerCore* server = this->server())
        server->select();
}

void ConnectingErrorViewController::cancel() {
    if (ServerCore* server = this->server())
        server->eject();
}
