/*
 * Moves child widgets when their superview changes size. Each superview with rules has one
 * Follower, a child object that filters its events and is found again by name. Setting a mask
 * stores the view's geometry together with the superview's size, and each later resize computes
 * the frame from that stored pair, not from the previous result. Rounding therefore does not pile
 * up, and a view squeezed to nothing gets its length back when the superview grows.
 */
#include "kit/Autoresizing.h"

#include <QEvent>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cmath>

namespace {

// One axis: a leading margin, a length and a trailing margin, each fixed or flexible.
void resizeAxis(int& origin, int& length, int oldTotal, int newTotal, bool flexibleLead, bool sizable,
                bool flexibleTrail) {
    const int delta = newTotal - oldTotal;
    // With no flexible part the origin and length stay, and the trailing margin absorbs the
    // change.
    if (delta == 0 || !(flexibleLead || sizable || flexibleTrail))
        return;
    const double lead = std::max(0, origin);
    const double size = std::max(0, length);
    // A view that reaches past the far edge has a negative margin here, which counts as 0 in the
    // proportions.
    const double trail = std::max(0, oldTotal - origin - length);
    // Origin 20 and length 60 in a total of 100 leave 20 behind. If length and trailing margin are
    // flexible, the sum is 80, and growth to 140 adds 40 * 60 / 80 = 30 to the length, leaving a
    // margin of 30.
    const double flexibleSum = (flexibleLead ? lead : 0) + (sizable ? size : 0) + (flexibleTrail ? trail : 0);
    const int parts = int(flexibleLead) + int(sizable) + int(flexibleTrail);
    auto share = [&](bool flexible, double part) {
        if (!flexible)
            return 0.0;
        // Flexible parts that are all 0 have no proportions and would divide by zero, so they
        // share equally.
        return flexibleSum > 0 ? delta * part / flexibleSum : double(delta) / parts;
    };
    const double leadShare = share(flexibleLead, lead);
    const double sizeShare = share(sizable, size);
    origin += int(std::lround(leadShare));
    // The trailing share is never applied by itself: it is what remains of the new total. The
    // length stops at 0 when the superview shrinks further than the view can.
    length = std::max(0, length + int(std::lround(sizeShare)));
}

// Watches one superview and moves the views that follow it.
class Follower : public QObject {
public:
    // The superview owns its follower, so the rules go when the superview is destroyed.
    explicit Follower(QWidget* superview) : QObject(superview), m_superview(superview) {
        setObjectName(name);
        superview->installEventFilter(this);
    }

    static Follower* find(const QWidget* superview) {
        // Only a follower carries the name.
        return static_cast<Follower*>(superview->findChild<QObject*>(name, Qt::FindDirectChildrenOnly));
    }

    static Follower* of(QWidget* superview) {
        if (Follower* follower = find(superview))
            return follower;
        return new Follower(superview);
    }

    int maskOf(QWidget* view) const {
        const auto rule = m_rules.constFind(view);
        // The key is a bare address that a new widget may reuse; the cleared QPointer keeps a
        // destroyed view's mask from being reported for it.
        return rule != m_rules.constEnd() && rule->view ? rule->mask : Autoresizing::NotSizable;
    }

    // The superview's size when the rule was taken is kept with it; the size it has now is always known
    // (a hidden widget's resize event comes later, with no old size).
    void follow(QWidget* view, int mask) {
        // Replaces any earlier rule of the view, so the current geometry becomes the new base.
        m_rules.insert(view, Rule{QPointer<QWidget>(view), mask, view->geometry(), m_superview->size()});
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_superview && event->type() == QEvent::Resize)
            apply();
        // The event is not consumed, so the superview still handles its own resize.
        return false;
    }

private:
    static constexpr const char* name = "orvix-autoresizing";

    struct Rule {
        QPointer<QWidget> view;
        int mask;
        QRect frame;
        QSize superviewSize;
    };

    void apply() {
        const QSize now = m_superview->size();
        for (auto it = m_rules.begin(); it != m_rules.end();) {
            Rule& rule = it.value();
            // Views that were destroyed or moved to another parent lose their rule here, at the
            // next resize.
            if (!rule.view || rule.view->parentWidget() != m_superview) {
                it = m_rules.erase(it);
                continue;
            }
            const QRect frame = Autoresizing::resized(rule.frame, rule.superviewSize, now, rule.mask);
            rule.view->setGeometry(frame);
            ++it;
        }
    }

    QWidget* m_superview;
    QHash<QWidget*, Rule> m_rules;
};

} // namespace

namespace Autoresizing {

QRect resized(const QRect& frame, const QSize& oldSuperview, const QSize& newSuperview, int mask) {
    int x = frame.x(), width = frame.width(), y = frame.y(), height = frame.height();
    resizeAxis(x, width, oldSuperview.width(), newSuperview.width(), mask & FlexibleLeftMargin,
               mask & WidthSizable, mask & FlexibleRightMargin);
    resizeAxis(y, height, oldSuperview.height(), newSuperview.height(), mask & FlexibleTopMargin,
               mask & HeightSizable, mask & FlexibleBottomMargin);
    return QRect(x, y, width, height);
}

void setMask(QWidget* view, int mask) {
    // A view without a parent gets no rule, and nothing is remembered for a parent it gets later.
    if (QWidget* superview = view->parentWidget())
        Follower::of(superview)->follow(view, mask);
}

int mask(QWidget* view) {
    const QWidget* superview = view->parentWidget();
    const Follower* follower = superview ? Follower::find(superview) : nullptr;
    return follower ? follower->maskOf(view) : NotSizable;
}

void setFrame(QWidget* view, const QRect& frame, int mask) {
    // The geometry has to be set first, since the rule is taken from the view's current frame.
    view->setGeometry(frame);
    setMask(view, mask);
}

} // namespace Autoresizing
