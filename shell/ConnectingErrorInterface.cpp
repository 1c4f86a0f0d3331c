// The interface file "ConnectingError": the dish, the status sentence and one button, centred. The dish
// keeps its place while it is hidden, so the sentence stays where it was.
#include "kit/AnimatedImageView.h"
#include "kit/InterfaceFonts.h"
#include "kit/NSLabel.h"
#include "kit/NSViewColored.h"
#include "kit/VNKButton.h"
#include "shell/ConnectingErrorViewController.h"
#include "shell/InterfaceBuilders.h"
#include "shell/PageLayout.h"

#include <QVBoxLayout>

using namespace PageLayout;

void buildConnectingErrorInterface(ConnectingErrorViewController& owner) {
    QVBoxLayout* column = nullptr;
    NSViewColored* view = centredColumn(column);

    auto* dish = new AnimatedImageView;
    dish->setFixedSize(120, 120);
    QSizePolicy keepsPlace = dish->sizePolicy();
    keepsPlace.setRetainSizeWhenHidden(true);
    dish->setSizePolicy(keepsPlace);
    column->addWidget(dish, 0, Qt::AlignHCenter);
    column->addSpacing(24);

    NSLabel* line1 = centredLabel(QStringLiteral(" "), systemFontOfSize(16), 0.82);
    column->addWidget(line1);
    column->addSpacing(22);

    VNKButton* button = darkButton(QString(), 110);
    column->addWidget(button, 0, Qt::AlignHCenter);
    finishColumn(column);

    owner.setView(view);
    owner.setOutlets(button, line1, dish);
}
