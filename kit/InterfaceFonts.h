#pragma once

#include <QFont>
#include <QHash>
#include <QString>

#include <optional>

// The fonts that the interface names ("Lato-Regular", "Lato-Bold"), registered for the process from the
// font files of the program's resources. Sizes are the design's points, which are logical pixels here.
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
