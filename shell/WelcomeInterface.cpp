// The interface file "Welcome": a dimmed dish over a thin headline and two quiet lines, centred.
#include "kit/ImageView.h"
#include "kit/InterfaceFonts.h"
#include "kit/NSLabel.h"
#include "kit/NSViewColored.h"
#include "platform/Translations.h"
#include "shell/InterfaceBuilders.h"
#include "shell/ViewAnimation.h"
#include "shell/WelcomeViewController.h"

#include <QVBoxLayout>

namespace {

NSLabel* centredLabel(const QString& text, const QFont& font, qreal grey) {
    auto* label = new NSLabel;
    label->setFont(font);
    label->setTextColor(QColor::fromRgbF(grey, grey, grey));
    label->setAlignment(TextAlignment::Center);
    label->setText(text);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return label;
}

} // namespace

void buildWelcomeInterface(WelcomeViewController& owner) {
    auto* view = new NSViewColored;
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(40, 0, 40, 0);
    layout->setSpacing(0);
    layout->addStretch(3);

    auto* dish = new ImageView;
    dish->setImage(KitImage::named(QStringLiteral("dish-anim-1")));
    dish->setFixedSize(120, 120);
    ViewAnimation::setAlpha(dish, 0.35);
    layout->addWidget(dish, 0, Qt::AlignHCenter);
    layout->addSpacing(22);

    NSLabel* welcome = centredLabel(translatedString(QStringLiteral("Welcome to Orvix View")),
                                    systemFontOfSize(28, QFont::Light), 0.86);
    layout->addWidget(welcome);
    layout->addSpacing(14);
    NSLabel* line1 = centredLabel(translatedString(QStringLiteral("Add a server with the + button above,")),
                                  systemFontOfSize(14), 0.52);
    layout->addWidget(line1);
    layout->addSpacing(4);
    NSLabel* line2 = centredLabel(
        translatedString(QStringLiteral("or start an agent on this network: it shows up here by itself.")),
        systemFontOfSize(14), 0.52);
    layout->addWidget(line2);
    layout->addStretch(4);

    owner.setView(view);
    owner.setOutlets(welcome, line1, line2);
}
