#pragma once

#include "kit/AnimatedImageView.h"
#include "kit/NSLabel.h"
#include "kit/VNKButton.h"
#include "panels/VKViewController.h"

#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>

class ServerCore;

// The page of a connection under way (a turning dish and Cancel) and, with the dish stopped and Retry, of
// a server that cannot be reached. The main window fills in the text and the button for each use.
class ConnectingErrorViewController : public VKViewController {
    Q_OBJECT
public:
    // Builds the page from the interface file of that name and gives the dish its frames.
    explicit ConnectingErrorViewController(const QString& interfaceName);

    static constexpr int dishFrames = 20;

    VNKButton* button() const { return m_button; }
    NSLabel* line1() const { return m_line1; }
    AnimatedImageView* animationImageView() const { return m_animationImageView; }
    void setOutlets(VNKButton* button, NSLabel* line1, AnimatedImageView* animationImageView);

    // The server the page is about.
    QString uuid;
    // Finds a server by its identifier; the server manager's lookup.
    std::function<ServerCore*(const QString& uuid)> serverWithUUID;
    // How long after the page left the stack its dish stops, unless the page was shown again.
    std::chrono::milliseconds stopDelay{500};

    void willRemoveFromNavigationController(VKNavigationController* navigation) override;
    // Connects the page's server again; nothing when it no longer exists.
    void retry();
    // Disconnects the page's server; nothing when it no longer exists.
    void cancel();

private:
    ServerCore* server() const;

    QPointer<VNKButton> m_button;
    QPointer<NSLabel> m_line1;
    QPointer<AnimatedImageView> m_animationImageView;
};
