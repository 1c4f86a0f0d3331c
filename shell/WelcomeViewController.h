#pragma once

#include "kit/NSLabel.h"
#include "panels/VKViewController.h"

#include <QPointer>

// The page shown while no server is selected: a headline, and two lines that invite the user to add a
// server while the list is empty.
class WelcomeViewController : public VKViewController {
    Q_OBJECT
public:
    // Builds the page from the interface file of that name.
    explicit WelcomeViewController(const QString& interfaceName);

    // A headline of this many characters or more is set in the large thin font.
    static constexpr int longHeadline = 11;

    NSLabel* welcome() const { return m_welcome; }
    NSLabel* line1() const { return m_line1; }
    NSLabel* line2() const { return m_line2; }
    void setOutlets(NSLabel* welcome, NSLabel* line1, NSLabel* line2);

    // After the interface is built: a long headline takes the large thin font; the headline fits its text.
    void awakeFromNib();

private:
    QPointer<NSLabel> m_welcome;
    QPointer<NSLabel> m_line1;
    QPointer<NSLabel> m_line2;
};
