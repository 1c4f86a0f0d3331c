#pragma once

#include <QFont>
#include <QHash>
#include <QString>

#include <optional>

// The fonts of the interface, in one place. The faces of the resources are registered for the process and
// known by the names the interface uses ("Lato-Regular", "Lato-Bold"); every other font name stands in for
// a face that this platform does not have and is substituted from one table. Sizes are points, which are
// logical pixels here.
class InterfaceFonts {
public:
    // The fonts of the compiled-in resources.
    static InterfaceFonts& shared();
    static constexpr const char* resourceFontFolder = ":/fonts";

    // Registers every font file of the folder; each face is then known by its family and style joined
    // with "-" and without blanks, as "Lato-Bold".
    void registerFontFiles(const QString& folder);
    // Nothing when no registered face has that name.
    std::optional<QFont> fontNamed(const QString& name, int size) const;

private:
    struct Face {
        QString family;
        QString style;
    };
    QHash<QString, Face> m_faces;
};

// "Lato-Regular" or "Lato-Bold" of that size; the system font, or the bold system font, of 14 whatever the
// size when that face is not registered.
QFont interfaceRegularFont(int size);
QFont interfaceBoldFont(int size);

// The font of that name: a registered face, else its stand-in ("Helvetica" and "Helvetica Bold" are
// Liberation Sans, which has their metrics; "Menlo" is DejaVu Sans Mono), else the system font.
QFont fontWithName(const QString& name, int size);
// The system font of the interface is Lato in the weight asked for. All its digits are one width, so it
// also serves where the interface asks for the system font with monospaced digits.
QFont systemFontOfSize(int size, QFont::Weight weight = QFont::Normal);
QFont monospacedDigitSystemFontOfSize(int size, QFont::Weight weight = QFont::Normal);
