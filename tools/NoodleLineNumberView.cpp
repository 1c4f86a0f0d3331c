/*
 * Draws numbers beside the lines of a text view and announces when the gutter needs another width.
 * Edits, scrolling and layout updates lead to a repaint, and an edit also compares the width
 * needed for the new count of lines with the present one. A changed width is stored from the event
 * loop and announced by ruleThicknessChanged(); moving and resizing the widget is left to the
 * listener. Markers are kept by 0-based line, the same number a text block carries, so painting
 * can look them up while it walks the visible blocks.
 */
#include "tools/NoodleLineNumberView.h"

#include "kit/InterfaceFonts.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// The labels stand this far from the gutter's right edge.
constexpr int labelInset = 5;

// The first line whose bottom lies below the height, by bisection over the laid-out lines.
QTextBlock firstBlockBelow(const QTextDocument& document, qreal y) {
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    int left = 0;
    int right = document.blockCount() - 1;
    while (left < right) {
        const int middle = (left + right) / 2;
        if (layout->blockBoundingRect(document.findBlockByNumber(middle)).bottom() <= y)
            left = middle + 1;
        else
            right = middle;
    }
    return document.findBlockByNumber(left);
}

} // namespace

NoodleLineNumberView::NoodleLineNumberView(QTextEdit* clientView)
    : QWidget(clientView)
    , m_clientView(clientView) {
    // The font comes first, because requiredThickness() measures with it.
    setFont(defaultFont());
    m_ruleThickness = requiredThickness();
    // These connections are bound to the document and layout the view has now, so the view has to
    // keep both for the gutter to follow it.
    QObject::connect(clientView->document(), &QTextDocument::contentsChanged, this,
                     &NoodleLineNumberView::textStorageDidProcessEditing);
    QObject::connect(clientView->verticalScrollBar(), &QScrollBar::valueChanged, this,
                     qOverload<>(&QWidget::update));
    QObject::connect(clientView->document()->documentLayout(), &QAbstractTextDocumentLayout::update, this,
                     qOverload<>(&QWidget::update));
}

QFont NoodleLineNumberView::defaultFont() {
    return monospacedDigitSystemFontOfSize(9);
}

int NoodleLineNumberView::thicknessFor(qsizetype lineCount, const QFont& font) {
    // The logarithm of 0 is not finite, so an empty count is taken as one digit. For 250 lines it
    // is about 2.4, which gives 3 digits.
    const int digits = lineCount <= 0 ? 1 : int(std::log10(double(lineCount))) + 1;
    const qreal measured = QFontMetricsF(font).horizontalAdvance(QString(digits, QLatin1Char('8')));
    // If an "8" is 6 wide, three digits need 28 and get the minimum of 32, while five need 40.
    return int(std::ceil(std::max(measured + 10, 32.0)));
}

QList<qsizetype> NoodleLineNumberView::lineIndices() const {
    QList<qsizetype> starts;
    if (!m_clientView)
        return starts;
    // Positions count the line break too: "ab", a break and "c" give 0 and 3.
    for (QTextBlock block = m_clientView->document()->begin(); block.isValid(); block = block.next())
        starts.append(block.position());
    return starts;
}

qsizetype NoodleLineNumberView::lineNumberForCharacterIndex(qsizetype index) const {
    if (!m_clientView)
        return 0;
    const QTextBlock block = m_clientView->document()->findBlock(int(index));
    // An index past the end belongs to no block and is given the last line.
    return block.isValid() ? block.blockNumber() : m_clientView->document()->blockCount() - 1;
}

int NoodleLineNumberView::requiredThickness() const {
    return thicknessFor(m_clientView ? m_clientView->document()->blockCount() : 0, font());
}

void NoodleLineNumberView::setMarkers(const QList<NoodleLineNumberMarker>& markers) {
    m_linesToMarkers.clear();
    for (const NoodleLineNumberMarker& marker : markers)
        addMarker(marker);
    update();
}

void NoodleLineNumberView::addMarker(const NoodleLineNumberMarker& marker) {
    if (marker.lineNumber == 0)
        return;
    m_linesToMarkers.insert(marker.lineNumber - 1, marker);
    update();
}

void NoodleLineNumberView::setBackgroundColor(const QColor& color) {
    m_backgroundColor = color;
    update();
}

// The width follows the count of lines, changed after the edit rather than inside it.
void NoodleLineNumberView::textStorageDidProcessEditing() {
    update();
    // A difference of 1 is ignored, and while a change is pending, further edits start no second
    // timer.
    if (m_thicknessChangePending || std::abs(m_ruleThickness - requiredThickness()) <= 1)
        return;
    m_thicknessChangePending = true;
    QTimer::singleShot(0, this, [this] {
        m_thicknessChangePending = false;
        // Measured again here, so edits made since the timer was started are counted in.
        setRuleThickness(requiredThickness());
    });
}

void NoodleLineNumberView::setRuleThickness(int thickness) {
    if (thickness == m_ruleThickness)
        return;
    m_ruleThickness = thickness;
    emit ruleThicknessChanged();
}

void NoodleLineNumberView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_backgroundColor.isValid())
        painter.fillRect(rect(), m_backgroundColor);
    if (!m_clientView || m_linesToMarkers.isEmpty())
        return;
    QTextDocument* document = m_clientView->document();
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    // Block positions are in document coordinates; taking away the scroll value turns them into
    // positions in the visible area.
    const int top = m_clientView->verticalScrollBar()->value();
    // Text at the top of the visible area stands this far down the gutter.
    const int offset = m_clientView->viewport()->y() - y();
    painter.setFont(font());
    painter.setPen(defaultTextColor());
    // From the line at the top of the visible text to the first that starts below it.
    for (QTextBlock block = firstBlockBelow(*document, top); block.isValid(); block = block.next()) {
        const QRectF bounds = layout->blockBoundingRect(block);
        if (bounds.top() - top + offset > height())
            break;
        const auto marker = m_linesToMarkers.constFind(quint64(block.blockNumber()));
        // A block with no laid-out lines has no first line to stand beside.
        if (marker == m_linesToMarkers.constEnd() || block.layout()->lineCount() == 0)
            continue;
        // A wrapped line gets its number beside its first row rather than in the middle of the
        // block. Scrolled to 300 with an offset of 5, a block at 330 whose first row starts at 0
        // has its label at 35.
        const QTextLine first = block.layout()->lineAt(0);
        const QRectF label(0, bounds.top() + first.y() - top + offset, width() - labelInset, first.height());
        painter.drawText(label, Qt::AlignRight | Qt::AlignVCenter, QString::number(marker->realLine));
    }
}
