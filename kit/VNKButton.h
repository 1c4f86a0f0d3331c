#pragma once

#include "kit/AttributedString.h"
#include "kit/KitImage.h"
#include "kit/VNKImage.h"
#include "kit/VNKTargetItem.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QVariant>
#include <QWidget>

#include <array>

class QKeyEvent;

// The one push button of the program, drawn by the kit: an image for its state (normal, pressed, selected,
// disabled), stretched from a three-part cut when asked, a title over it, and an action performed when a
// click ends inside it or its key equivalent is typed. Its own enabled state is not the widget's: a
// disabled button still shows the press, it only performs nothing.
class VNKButton : public QWidget {
    Q_OBJECT

public:
    // Which image a state shows, and how opaque.
    enum class ShownImage { None, Normal, Alternate, Selected };
    struct Appearance {
        ShownImage image;
        qreal alpha;
    };

    explicit VNKButton(QWidget* parent = nullptr);

    // The look of the state, by the drawing rules: pressed is highlighted with the pointer inside, unless
    // a selected button shows no press.
    Appearance appearance() const;
    // The title's rectangle in the button's own coordinates, upwards from its bottom: centred vertically
    // for a text of that height, inside the margins, moved by the offset.
    QRectF titleRect(qreal textHeight) const;

    bool isHighlighted() const { return m_highlighted; }
    bool isMouseInView() const { return m_mouseInView; }

    const VNKTargetItem& tapaction() const { return m_tapaction; }
    VNKTargetItem& tapaction() { return m_tapaction; }
    void setTapaction(const VNKTargetItem& action) { m_tapaction = action; }

    bool localize() const { return m_localize; }
    void setLocalize(bool localize) { m_localize = localize; }
    // For a button built as an interface file builds it: translates the title when it localises.
    void awakeFromNib();
    // Translates the title from that table; the name is not kept.
    void setLocalizationFile(const QString& table);

    bool stretchable() const { return m_stretchable; }
    void setStretchable(bool stretchable) { m_stretchable = stretchable; }
    int lines() const { return m_lines; }
    void setLines(int lines) { m_lines = lines; }
    int leftSize() const { return m_leftSize; }
    void setLeftSize(int size) { m_leftSize = size; }
    int leftMargin() const { return m_leftMargin; }
    void setLeftMargin(int margin) { m_leftMargin = margin; }
    int rightMargin() const { return m_rightMargin; }
    void setRightMargin(int margin) { m_rightMargin = margin; }

    int fontSize() const { return m_fontSize; }
    // Above 0: the system font of that size in the weight of fontWeight.
    void setFontSize(int size);
    int fontWeight() const { return m_fontWeight; }
    // 0 regular, 1 semibold, 2 medium; sets the font from the stored size (the standard size when 0).
    void setFontWeight(int weight);
    void setTextOffsetY(int offset);
    QPointF textOffset() const { return m_textOffset; }
    void setTextOffset(const QPointF& offset);

    KitImage image() const { return m_image; }
    void setImage(const KitImage& image);
    KitImage alternateImage() const { return m_alternateImage; }
    void setAlternateImage(const KitImage& image);
    KitImage selectedImage() const { return m_selectedImage; }
    void setSelectedImage(const KitImage& image);

    QFont font() const { return m_font; }
    void setFont(const QFont& font);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor& color);
    QColor alternateTextColor() const { return m_alternateTextColor; }
    void setAlternateTextColor(const QColor& color) { m_alternateTextColor = color; }
    QString title() const { return m_title; }
    void setTitle(const QString& title);
    const AttributedString& attributedTitle() const { return m_attributedTitle; }
    void setAttributedTitle(const AttributedString& title);
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color) { m_backgroundColor = color; }
    TextAlignment alignment() const { return m_alignment; }
    void setAlignment(TextAlignment alignment);
    LineBreakMode lineBreak() const { return m_lineBreak; }
    void setLineBreak(LineBreakMode mode);
    bool lineBreakCustom() const { return m_lineBreakCustom; }

    bool isButtonEnabled() const { return m_enabled; }
    void setButtonEnabled(bool enabled) { m_enabled = enabled; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool selectedDisabledAlternate() const { return m_selectedDisabledAlternate; }
    void setSelectedDisabledAlternate(bool value) { m_selectedDisabledAlternate = value; }
    qreal highlightedOpacity() const { return m_highlightedOpacity; }
    void setHighlightedOpacity(qreal opacity) { m_highlightedOpacity = opacity; }
    bool useFullHeight() const { return m_useFullHeight; }
    void setUseFullHeight(bool use) { m_useFullHeight = use; }

    int buttonTag() const { return m_buttonTag; }
    void setButtonTag(int tag) { m_buttonTag = tag; }
    int tag() const { return m_buttonTag; }
    QString accessibilityLabelCustom() const { return m_accessibilityLabelCustom; }
    void setAccessibilityLabelCustom(const QString& label);
    QString accessibilityLabel() const;
    QVariant representedObject() const { return m_representedObject; }
    void setRepresentedObject(const QVariant& object) { m_representedObject = object; }

    // The virtual key code of the key equivalent; 0 or less is none. Keys typed in the button's window
    // reach it from then on.
    int keyEquivalentCode() const { return m_keyEquivalentCode; }
    void setKeyEquivalentCode(int code);
    // Performs the action when the key is the equivalent and no view above the button is hidden; the
    // button's own enabled and hidden states do not count. True when the key was taken.
    bool performKeyEquivalent(const QKeyEvent& event);

    // The cached title rectangle, in Qt's coordinates; empty until the next drawing computes it.
    QRectF textRect() const { return m_textRect; }
    void invalidateText();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    KitImage imageFor(ShownImage shown) const;
    VNKImage stretchedImageFor(ShownImage shown) const;
    void setMouseInView(bool inside);
    void drawTitle(QPainter& painter);
    AttributedString titleText() const;
    void updateAccessibleName();

    bool m_highlighted = false;
    bool m_mouseInView = false;
    VNKTargetItem m_tapaction;
    bool m_localize = true;
    bool m_stretchable = false;
    int m_lines = 0;
    int m_leftSize = 0;
    int m_leftMargin = 0;
    int m_rightMargin = 0;
    int m_fontSize = 0;
    int m_fontWeight = 0;
    KitImage m_image;
    KitImage m_alternateImage;
    KitImage m_selectedImage;
    // The stretched cut of each state image, made again when the image or the cap changes.
    struct Cut {
        KitImage source;
        int cap = 0;
        VNKImage image;
    };
    mutable std::array<Cut, 4> m_cuts;
    QFont m_font;
    QColor m_textColor = Qt::black;
    QColor m_alternateTextColor;
    QString m_title;
    AttributedString m_attributedTitle;
    QColor m_backgroundColor;
    TextAlignment m_alignment = TextAlignment::Center;
    LineBreakMode m_lineBreak = LineBreakMode::WordWrap;
    bool m_lineBreakCustom = false;
    bool m_enabled = true;
    bool m_selected = false;
    bool m_selectedDisabledAlternate = false;
    QPointF m_textOffset;
    int m_buttonTag = 0;
    int m_keyEquivalentCode = 0;
    qreal m_highlightedOpacity = 0.5;
    QString m_accessibilityLabelCustom;
    QRectF m_textRect;
    bool m_useFullHeight = false;
    QVariant m_representedObject;
};
