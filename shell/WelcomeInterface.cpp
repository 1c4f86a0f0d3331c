// The interface file "Welcome": a dimmed dish over a thin headline and two quiet lines, centred.
#include "kit/ImageView.h"
#include "kit/InterfaceFonts.h"
#include "kit/NSLabel.h"
#include "kit/NSViewColored.h"
#include "kit/ViewAnimation.h"
#include "platform/Translations.h"
#include "shell/InterfaceBuilders.h"
#include "shell/PageLayout.h"
#include "shell/WelcomeViewController.h"

#include <QVBoxLayout>

using namespace PageLayout;

// Stacks the picture and the labels from top to bottom, then hands the finished view and the three
// labels to the owner. The picture is not handed over, so its size and its opacity of 0.35 are
// settled here.
void buildWelcomeInterface(WelcomeViewController& owner) {
    QVBoxLayout* column = nullptr;
    NSViewColored* view = centredColumn(column);

    auto* dish = new ImageView;
    dish->setImage(KitImage::named(QStringLiteral("dish-anim-1")));
    dish->setFixedSize(120, 120);
    ViewAnimation::setAlpha(dish, 0.35);
    column->addWidget(dish, 0, Qt::AlignHCenter);
    column->addSpacing(22);

    // This font is provisional: awakeFromNib replaces it for headlines of 11 characters or more.
    // The untranslated text has 21 and ends up at size 40, while a translation of 10 would stay at
    // 28.
    NSLabel* welcome = centredLabel(translatedString(QStringLiteral("Welcome to Orvix View")),
                                    systemFontOfSize(28, QFont::Light), 0.86);
    column->addWidget(welcome);
    column->addSpacing(14);
    NSLabel* line1 = centredLabel(translatedString(QStringLiteral("No servers in the list yet.")),
                                  systemFontOfSize(14), 0.52);
    column->addWidget(line1);
    column->addSpacing(4);
    NSLabel* line2 = centredLabel(
        translatedString(QStringLiteral("Agents on this network show up at the left by themselves.")),
        systemFontOfSize(14), 0.52);
    column->addWidget(line2);
    finishColumn(column);

    owner.setView(view);
    owner.setOutlets(welcome, line1, line2);
}
