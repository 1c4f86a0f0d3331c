// The interface file "ConnectingError": the dish, the status sentence and one button, centred. The dish
// keeps its place while it is hidden, so the sentence stays where it was.
#include "kit/AnimatedImageView.h"
#include "kit/InterfaceFonts.h"
#include "kit/NSLabel.h"
#include "kit/NSViewColored.h"
#include "kit/VNKButton.h"
#include "shell/ConnectingErrorViewController.h"
#include "shell/InterfaceBuilders.h"

#include <QVBoxLayout>

void buildConnectingErrorInterface(ConnectingErrorViewController& owner) {
    auto* view = new NSViewColored;
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(40, 0, 40, 0);
    layout->setSpacing(0);
    layout->addStretch(3);

    auto* dish = new AnimatedImageView;
    dish->setFixedSize(120, 120);
    QSizePolicy keepsPlace = dish->sizePolicy();
    keepsPlace.setRetainSizeWhenHidden(true);
    dish->setSizePolicy(keepsPlace);
    layout->addWidget(dish, 0, Qt::AlignHCenter);
    layout->addSpacing(24);

    auto* line1 = new NSLabel;
    line1->setFont(systemFontOfSize(16));
    line1->setTextColor(QColor::fromRgbF(0.82, 0.82, 0.82));
    line1->setAlignment(TextAlignment::Center);
    line1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    line1->setText(QStringLiteral(" "));
    layout->addWidget(line1);
    layout->addSpacing(22);

    auto* button = new VNKButton;
    button->setImage(KitImage::named(QStringLiteral("button-dark")));
    button->setAlternateImage(KitImage::named(QStringLiteral("button-dark-down")));
    button->setStretchable(true);
    button->setLeftSize(20);
    button->setFont(systemFontOfSize(13));
    button->setTextColor(Qt::white);
    button->setFixedSize(110, 32);
    layout->addWidget(button, 0, Qt::AlignHCenter);
    layout->addStretch(4);

    owner.setView(view);
    owner.setOutlets(button, line1, dish);
}
