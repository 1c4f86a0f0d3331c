#pragma once

#include "tools/NoodleLineNumberMarker.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QWidget>

class QTextEdit;

// The gutter at the left of a text view: it follows where the text's lines start and draws, beside each
// line that carries a marker, the marker's number; lines without a marker stay blank. It widens itself
// for the count of lines and says so, so that its text view can make room.
class NoodleLineNumberView : public QWidget {
    Q_OBJECT
public:
    explicit NoodleLineNumberView(QTextEdit* clientView);

    static QFont defaultFont();
    static QColor defaultTextColor() { return QColor::fromRgbF(0.8, 0.8, 0.8); }
    // The width a gutter needs for that many lines in that font: room for as many "8"s as the count has
    // digits and 10 points, and never below 32.
    static int thicknessFor(qsizetype lineCount, const QFont& font);

    QTextEdit* clientView() const { return m_clientView; }

    // Where each line of the text starts, in order; the empty line after a final line break counts.
    QList<qsizetype> lineIndices() const;
    // The 0-based line of the character.
    qsizetype lineNumberForCharacterIndex(qsizetype index) const;

    int requiredThickness() const;
    int ruleThickness() const { return m_ruleThickness; }

    // Markers by their 0-based line; a later marker of a line replaces the earlier one, and a marker of
    // line 0 (there is none) is dropped.
    const QMap<quint64, NoodleLineNumberMarker>& markers() const { return m_linesToMarkers; }
    void setMarkers(const QList<NoodleLineNumberMarker>& markers);
    void addMarker(const NoodleLineNumberMarker& marker);

    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color);

signals:
    void ruleThicknessChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void textStorageDidProcessEditing();
    void setRuleThickness(int thickness);

    QPointer<QTextEdit> m_clientView;
    QMap<quint64, NoodleLineNumberMarker> m_linesToMarkers;
    QColor m_backgroundColor;
    int m_ruleThickness = 0;
    bool m_thicknessChangePending = false;
};
