#pragma once

#include <QPointF>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

class NotificationCenter;
class UserDefaults;

// The on/off control: a track with a round handle that the user clicks or drags, optionally bound to a
// boolean user default and a notification posted after the user changes it. Its geometry is in its own
// coordinates, upwards from its bottom: the handle's x runs from 5 (off) to 25 (on), and everything else
// follows from where the handle is.
class Switch : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal offX = 5;
    static constexpr qreal onX = 25;
    static constexpr int animationMilliseconds = 250;

    // What the layers show for a handle at x: the on-track, the dot and the tick fade with the handle's
    // progress, and the tick turns from 179 degrees (off) to 0 (on).
    struct Appearance {
        qreal onTrackOpacity;
        qreal dotOpacity;
        qreal tickOpacity;
        qreal tickRotation;
    };
    static Appearance appearanceAt(qreal handleX, bool alternate);
    // The state a release leaves: a click toggles by where the handle stood; a drag snaps to the nearer end.
    static bool stateAfterRelease(bool moved, qreal handleX);

    explicit Switch(QWidget* parent = nullptr);

    bool isOn() const { return m_on; }
    void setOn(bool on) { setOn(on, true); }
    void setOn(bool on, bool animated);

    QString key() const { return m_key; }
    // Shows the stored value of the key.
    void setKey(const QString& key);
    QString notification() const { return m_notification; }
    void setNotification(const QString& name) { m_notification = name; }
    // The defaults the key is read from and written to; the standard ones unless set.
    void setUserDefaults(UserDefaults* defaults) { m_defaults = defaults; }
    // The centre the notification is posted to; the default one unless set.
    void setNotificationCenter(NotificationCenter* center) { m_notificationCenter = center; }

    bool alternate() const { return m_alternate; }
    // The handle then carries an arrow, and the track stays blue.
    void setAlternate(bool alternate);

    // Where the handle is drawn now, and where it rests.
    qreal shownHandleX() const { return m_shownHandleX; }
    qreal handleX() const { return m_handleX; }
    QSize sizeHint() const override { return {62, 42}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    UserDefaults& defaults() const;
    void moveHandle(qreal x, bool animated);

    QString m_key;
    QString m_notification;
    UserDefaults* m_defaults = nullptr;
    NotificationCenter* m_notificationCenter = nullptr;
    bool m_alternate = false;
    bool m_on = false;
    bool m_moved = false;
    QPointF m_touchPoint;
    qreal m_handleTouchOrigin = 0;
    qreal m_handleX = 0;
    qreal m_shownHandleX = 0;
    QVariantAnimation m_animation;
};
