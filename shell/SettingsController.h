#pragma once

#include "kit/NSViewColored.h"
#include "kit/SegmentedControl.h"
#include "kit/Switch.h"
#include "kit/VNKButton.h"

#include <QObject>
#include <QPointer>

class NotificationCenter;
class UserDefaults;

// The program's settings over the dimmed window: the temperature unit and the cloud mirror of the server
// list, and links to the project's help and social-media pages. Each control writes its setting and posts
// its notification the moment it changes; Done only closes the sheet.
class SettingsController : public QObject {
    Q_OBJECT
public:
    static const QString temperatureTypeKey;
    static const QString temperatureChangedNotification;
    static const QString iCloudSyncKey;

    SettingsController(UserDefaults& defaults, NotificationCenter& notifications);
    ~SettingsController() override;

    // Open the project's social-media page and getting-started help in the default browser.
    void twitter();
    void help();
    // Fades the sheet out and takes it away.
    void close();

    NSViewColored* view() const { return m_view; }
    QWidget* content() const { return m_content; }
    SegmentedControl* temperatureSwitch() const { return m_temperatureSwitch; }
    Switch* icloudSwitch() const { return m_icloudSwitch; }
    VNKButton* doneButton() const { return m_doneButton; }
    VNKButton* twitterButton() const { return m_twitterButton; }
    VNKButton* helpButton() const { return m_helpButton; }

    // The outlets, connected by the interface file "Settings".
    struct Outlets {
        NSViewColored* view = nullptr;
        QWidget* content = nullptr;
        SegmentedControl* temperatureSwitch = nullptr;
        Switch* icloudSwitch = nullptr;
        VNKButton* doneButton = nullptr;
        VNKButton* twitterButton = nullptr;
        VNKButton* helpButton = nullptr;
    };
    void setOutlets(const Outlets& outlets);

private:
    QPointer<NSViewColored> m_view;
    QPointer<QWidget> m_content;
    QPointer<SegmentedControl> m_temperatureSwitch;
    QPointer<Switch> m_icloudSwitch;
    QPointer<VNKButton> m_doneButton;
    QPointer<VNKButton> m_twitterButton;
    QPointer<VNKButton> m_helpButton;
};
