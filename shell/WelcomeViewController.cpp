/*
 * Loads a page by interface name, receives its labels through setOutlets and adjusts the headline.
 */
#include "shell/WelcomeViewController.h"

#include "kit/InterfaceFonts.h"
#include "kit/NSLabel.h"
#include "shell/InterfaceFiles.h"

WelcomeViewController::WelcomeViewController(const QString& interfaceName) {
    // Loading has to come first, since awakeFromNib does nothing while the headline is null.
    InterfaceFiles::load(interfaceName, *this);
    awakeFromNib();
}

void WelcomeViewController::setOutlets(NSLabel* welcome, NSLabel* line1, NSLabel* line2) {
    m_welcome = welcome;
    m_line1 = line1;
    m_line2 = line2;
}

void WelcomeViewController::awakeFromNib() {
    if (!m_welcome)
        return;
    if (m_welcome->text().size() >= longHeadline)
        m_welcome->setFont(systemFontOfSize(40, QFont::Thin));
    m_welcome->sizeToFit();
}
