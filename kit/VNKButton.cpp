/*
 * Keeps the button's state in plain fields and derives its look from them at each paint:
 * appearance() picks the image and opacity, titleText() the text and colour, titleRect() the
 * place. The mouse handlers move the highlighted and pointer-inside flags, and the release decides
 * whether the tap action runs. The title rectangle is cached in m_textRect, so the title, font and
 * offset setters go through invalidateText(), which clears it and asks for a repaint.
 */
#include "kit/VNKButton.h"

#include "kit/InterfaceFonts.h"
#include "kit/KeyEquivalentFilter.h"
#include "kit/NSViewColored.h"
#include "kit/VNKButtonAccessible.h"
#include "kit/VirtualKeyCodes.h"
#include "platform/Translations.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <mutex>

namespace {

// The size the system font has when a button names none.
constexpr int standardFontSize = 13;

// The codes do not rise with the weight: 2 is medium, which is lighter than 1, semibold. Other
// values give the normal weight.
QFont::Weight weightFor(int fontWeight) {
    switch (fontWeight) {
    case 2:
        return QFont::Medium;
    case 1:
        return QFont::DemiBold;
    default:
        return QFont::Normal;
    }
}

} // namespace

VNKButton::VNKButton(QWidget* parent) : QWidget(parent), m_font(systemFontOfSize(15)) {
    // The accessibility factory serves the whole process, so the first button built installs it
    // for the later ones.
    static std::once_flag accessible;
    std::call_once(accessible, [] { QAccessible::installFactory(&VNKButtonAccessible::make); });
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
}

VNKButton::Appearance VNKButton::appearance() const {
    const bool pressed = m_highlighted && m_mouseInView && !(m_selected && m_selectedDisabledAlternate);
    const bool hasSelectedImage = m_selected && !m_selectedImage.isNull();
    // A stretchable button has its own rules: a press without an alternate image shows no image at
    // all, and disabling halves the opacity but still lets the pressed and selected images show.
    if (m_stretchable) {
        const qreal alpha = m_enabled ? 1.0 : 0.5;
        if (pressed)
            return {m_alternateImage.isNull() ? ShownImage::None : ShownImage::Alternate, alpha};
        return {hasSelectedImage ? ShownImage::Selected : ShownImage::Normal, alpha};
    }
    // Without stretching, disabled wins over pressed and selected.
    if (!m_enabled)
        return {ShownImage::Normal, 0.5};
    if (pressed) {
        if (!m_alternateImage.isNull())
            return {ShownImage::Alternate, 1.0};
        return {ShownImage::Normal, m_highlightedOpacity};
    }
    return {hasSelectedImage ? ShownImage::Selected : ShownImage::Normal, 1.0};
}

QRectF VNKButton::titleRect(qreal textHeight) const {
    // In a button 44 high, a text height of 17.2 becomes 18, and the rectangle starts at ceil((44
    // - 18) * 0.5) = 13 above the bottom.
    const qreal height = std::ceil(textHeight);
    QRectF rect(m_leftMargin, std::ceil((this->height() - height) * 0.5),
                width() - (m_leftMargin + m_rightMargin), height);
    rect.translate(m_textOffset);
    // Full height replaces the vertical placement after the translation, so the offset then moves
    // the title only sideways. setY() keeps the far edge and so alters the height, which the next
    // line sets anew.
    if (m_useFullHeight) {
        rect.setY(0);
        rect.setHeight(this->height());
    }
    return rect;
}

// The title itself is the lookup key, so a second call would look up the already translated text.
// setLocalizationFile() works the same way but does not ask m_localize.
void VNKButton::awakeFromNib() {
    if (m_localize && !m_title.isEmpty())
        setTitle(translatedString(m_title));
}

void VNKButton::setLocalizationFile(const QString& table) {
    setTitle(translatedString(m_title, {}, table));
}

// A size of 0 or less is only stored and leaves the current font; setFontWeight() then falls back
// to standardFontSize.
void VNKButton::setFontSize(int size) {
    m_fontSize = size;
    if (size > 0)
        setFont(systemFontOfSize(size, weightFor(m_fontWeight)));
}

void VNKButton::setFontWeight(int weight) {
    m_fontWeight = weight;
    setFont(systemFontOfSize(m_fontSize > 0 ? m_fontSize : standardFontSize, weightFor(weight)));
}

void VNKButton::setTextOffsetY(int offset) {
    setTextOffset(QPointF(0, offset));
}

void VNKButton::setTextOffset(const QPointF& offset) {
    m_textOffset = offset;
    invalidateText();
}

void VNKButton::setImage(const KitImage& image) {
    m_image = image;
    update();
}

void VNKButton::setAlternateImage(const KitImage& image) {
    m_alternateImage = image;
    update();
}

void VNKButton::setSelectedImage(const KitImage& image) {
    m_selectedImage = image;
    update();
}

void VNKButton::setFont(const QFont& font) {
    m_font = font;
    invalidateText();
}

void VNKButton::setTextColor(const QColor& color) {
    m_textColor = color;
    invalidateText();
}

void VNKButton::setTitle(const QString& title) {
    m_title = title;
    updateAccessibleName();
    invalidateText();
}

void VNKButton::setAttributedTitle(const AttributedString& title) {
    m_attributedTitle = title;
    invalidateText();
}

void VNKButton::setAlignment(TextAlignment alignment) {
    m_alignment = alignment;
    invalidateText();
}

void VNKButton::setLineBreak(LineBreakMode mode) {
    // Until a mode is set here, drawTitle() truncates the tail, whatever m_lineBreak holds.
    m_lineBreakCustom = true;
    m_lineBreak = mode;
}

void VNKButton::setSelected(bool selected) {
    m_selected = selected;
    update();
}

void VNKButton::setAccessibilityLabelCustom(const QString& label) {
    m_accessibilityLabelCustom = label;
    updateAccessibleName();
}

QString VNKButton::accessibilityLabel() const {
    // The test is for null, not empty: an empty but non-null label still replaces the title.
    return m_accessibilityLabelCustom.isNull() ? m_title : m_accessibilityLabelCustom;
}

void VNKButton::updateAccessibleName() {
    setAccessibleName(accessibilityLabel());
}

void VNKButton::setKeyEquivalentCode(int code) {
    // Clearing the code leaves the filter alone; performKeyEquivalent() then turns the keys down
    // itself.
    m_keyEquivalentCode = code;
    if (code > 0)
        KeyEquivalentFilter::installOnce();
}

bool VNKButton::performKeyEquivalent(const QKeyEvent& event) {
    // isHidden() tells of a widget's own state and not of its ancestors', so the whole chain is
    // walked.
    for (const QWidget* view = parentWidget(); view; view = view->parentWidget()) {
        if (view->isHidden())
            return false;
    }
    if (!parentWidget() || m_keyEquivalentCode <= 0 || event.type() != QEvent::KeyPress)
        return false;
    if (VirtualKeyCodes::virtualKeyCode(event.key()) != m_keyEquivalentCode)
        return false;
    m_tapaction.performAction();
    return true;
}

void VNKButton::invalidateText() {
    // An empty rectangle means not yet computed; drawTitle() fills it in at the next paint.
    m_textRect = {};
    update();
}

KitImage VNKButton::imageFor(ShownImage shown) const {
    switch (shown) {
    case ShownImage::Normal:
        return m_image;
    case ShownImage::Alternate:
        return m_alternateImage;
    case ShownImage::Selected:
        return m_selectedImage;
    default:
        return {};
    }
}

VNKImage VNKButton::stretchedImageFor(ShownImage shown) const {
    // The enumerator is the index, so m_cuts needs one slot for each value of ShownImage.
    Cut& cut = m_cuts[size_t(shown)];
    const KitImage source = imageFor(shown);
    if (!(cut.source == source) || cut.cap != m_leftSize || cut.image.isNull())
        cut = {source, m_leftSize, VNKImage::horizontal(source, m_leftSize)};
    return cut.image;
}

void VNKButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_backgroundColor.isValid() && m_backgroundColor.alphaF() > 0)
        painter.fillRect(rect(), m_backgroundColor);
    const Appearance look = appearance();
    if (look.image != ShownImage::None) {
        if (m_stretchable)
            stretchedImageFor(look.image).drawInRect(painter, rect(), look.alpha);
        else
            imageFor(look.image).drawInRect(painter, rect(), look.alpha);
    }
    // The plain title gates all text: an attributed title is drawn only when m_title is not null
    // either.
    if (!m_title.isNull())
        drawTitle(painter);
}

// An attributed title wins over the plain one and brings its own colours, so the pressed text
// colour applies to plain titles only.
AttributedString VNKButton::titleText() const {
    if (!m_attributedTitle.isEmpty())
        return m_attributedTitle;
    const bool pressed = m_highlighted && m_mouseInView && m_alternateTextColor.isValid();
    return AttributedString(m_title, m_font, pressed ? m_alternateTextColor : m_textColor, m_alignment);
}

void VNKButton::drawTitle(QPainter& painter) {
    const AttributedString text = titleText();
    if (m_textRect.isEmpty()) {
        const bool attributedWrap = !m_attributedTitle.isEmpty() && m_lines >= 2;
        const qreal textHeight = attributedWrap ? text.wrappedSize(width()).height() : text.lineHeight();
        // titleRect() measures up from the bottom and QPainter down from the top. In a button 44
        // high, a rectangle 18 high at 15 lands at 44 - 15 - 18 = 11, so a positive vertical
        // offset moves the title up.
        m_textRect = flippedRect(titleRect(textHeight), height());
    }
    QRectF rect = m_textRect;
    if (m_lines >= 2) {
        text.drawWrapped(painter, rect, true);
        return;
    }
    const LineBreakMode mode = m_lineBreakCustom ? m_lineBreak : LineBreakMode::TruncateTail;
    // The line is placed by its baseline, hence the ascent added to the top of the rectangle.
    text.drawLine(painter, QPointF(rect.x(), rect.y() + text.ascent()), rect.width(), mode);
}

void VNKButton::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The rectangle was computed for the old width and height.
    m_textRect = {};
}

void VNKButton::setMouseInView(bool inside) {
    if (inside == m_mouseInView)
        return;
    m_mouseInView = inside;
    // The flag affects the look only together with m_highlighted, so an unpressed button needs no
    // repaint.
    if (m_highlighted)
        update();
}

void VNKButton::mousePressEvent(QMouseEvent* event) {
    event->accept();
    m_highlighted = true;
    m_mouseInView = rect().contains(event->position().toPoint());
    update();
}

void VNKButton::mouseMoveEvent(QMouseEvent* event) {
    // Mouse tracking also delivers moves without a press; for those, enterEvent() and leaveEvent()
    // keep the flag.
    if (m_highlighted)
        setMouseInView(rect().contains(event->position().toPoint()));
}

void VNKButton::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    m_highlighted = false;
    m_mouseInView = rect().contains(event->position().toPoint());
    update();
    // The action comes last, after the press is cleared, so it finds the button already released.
    // A release outside the bounds cancels the click.
    if (m_enabled && m_mouseInView)
        m_tapaction.performAction();
}

void VNKButton::enterEvent(QEnterEvent*) {
    setMouseInView(true);
}

void VNKButton::leaveEvent(QEvent*) {
    setMouseInView(false);
}
