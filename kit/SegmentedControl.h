#pragma once

#include "kit/VNKTargetItem.h"

#include <QString>
#include <QVariantAnimation>
#include <QWidget>

class NotificationCenter;
class UserDefaults;

// A two-position control: a track with a highlight for each half, of which only the selected one shows,
// growing from its centre while the other shrinks into its own. Each click flips the position; bound to a
// user default, it writes the new position and then posts its notification.
class SegmentedControl : public QWidget {
    Q_OBJECT

public:
    static constexpr int animationMilliseconds = 250;

    explicit SegmentedControl(QWidget* parent = nullptr);

    int selectedIndex() const { return m_selectedIndex; }
    // Stored only: updateState shows it.
    void setSelectedIndex(int index) { m_selectedIndex = index; }
    // Shows the right half for 1 and the left half for anything else.
    void updateState();
    // The scale each half is drawn at now (0 hidden, 1 shown).
    qreal leftScale() const { return m_leftScale; }
    qreal rightScale() const { return m_rightScale; }

    QString key() const { return m_key; }
    void setKey(const QString& key) { m_key = key; }
    QString notification() const { return m_notification; }
    void setNotification(const QString& name) { m_notification = name; }
    QString preferenceKey() const { return m_preferenceKey; }
    void setPreferenceKey(const QString& key) { m_preferenceKey = key; }
    // The defaults the key is written to; the standard ones unless set.
    void setUserDefaults(UserDefaults* defaults) { m_defaults = defaults; }
    // The centre the notification is posted to; the default one unless set.
    void setNotificationCenter(NotificationCenter* center) { m_notificationCenter = center; }

    const VNKTargetItem& tapaction() const { return m_tapaction; }
    void setTapaction(const VNKTargetItem& action) { m_tapaction = action; }
    int tag() const { return m_buttonTag; }
    void setButtonTag(int tag) { m_buttonTag = tag; }
    bool isHighlighted() const { return m_highlighted; }

    QSize sizeHint() const override { return {114, 42}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int m_selectedIndex = 0;
    bool m_highlighted = false;
    VNKTargetItem m_tapaction;
    int m_buttonTag = 0;
    QString m_preferenceKey;
    QString m_key;
    QString m_notification;
    UserDefaults* m_defaults = nullptr;
    NotificationCenter* m_notificationCenter = nullptr;
    // The track is as wide as the control was when made.
    int m_trackWidth = 0;
    qreal m_leftScale = 1;
    qreal m_rightScale = 0;
    qreal m_leftFrom = 1;
    qreal m_rightFrom = 0;
    QVariantAnimation m_animation;
};
