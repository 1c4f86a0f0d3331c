/*
 * Turns the interface's font names into QFonts, trying the registered faces, then the table of
 * substitutes, then the system family. registerFontFiles fills the face table that the lookups
 * read, so it has to run before them: an earlier lookup gets a fallback font and keeps it.
 */
#include "kit/InterfaceFonts.h"

#include <QDir>
#include <QFontDatabase>
#include <QRawFont>

namespace {

struct Substitute {
    const char* name;
    const char* family;
    QFont::Weight weight;
};

// The names the interface uses for faces that this platform does not have.
constexpr Substitute substitutes[] = {
    {"Helvetica", "Liberation Sans", QFont::Normal},      {"Helvetica Bold", "Liberation Sans", QFont::Bold},
    {"Helvetica-Bold", "Liberation Sans", QFont::Bold},   {"Menlo", "DejaVu Sans Mono", QFont::Normal},
    {"Menlo-Regular", "DejaVu Sans Mono", QFont::Normal},
};

// Used as a plain family name, so Qt's font matching picks another family when this one is neither
// registered nor installed.
constexpr const char* systemFamily = "Lato";

QFont fontOfFamily(const QString& family, int size, QFont::Weight weight) {
    QFont font(family);
    font.setPixelSize(size);
    font.setWeight(weight);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QString withoutBlanks(QString text) {
    return text.remove(u' ');
}

} // namespace

InterfaceFonts& InterfaceFonts::shared() {
    static InterfaceFonts fonts;
    return fonts;
}

void InterfaceFonts::registerFontFiles(const QString& folder) {
    const QDir directory(folder);
    const QStringList files = directory.entryList(QDir::Files, QDir::Name);
    for (const QString& file : files) {
        const QString path = directory.filePath(file);
        // A negative id means that Qt could not load the file, which is then passed over.
        if (QFontDatabase::addApplicationFont(path) < 0)
            continue;
        // Opened just to read the names from the file; the size has no effect on them. Family
        // "Open Sans" with style "Bold Italic" gets the key "OpenSans-BoldItalic".
        const QRawFont face(path, 12);
        if (face.isValid())
            m_faces.insert(withoutBlanks(face.familyName()) + "-" + withoutBlanks(face.styleName()),
                           {face.familyName(), face.styleName()});
    }
}

std::optional<QFont> InterfaceFonts::fontNamed(const QString& name, int size) const {
    const auto face = m_faces.constFind(name);
    if (face == m_faces.cend())
        return std::nullopt;
    // QFontDatabase takes a size in points; the 12 is replaced by the pixel size on the next line.
    QFont font = QFontDatabase::font(face->family, face->style, 12);
    font.setPixelSize(size);
    return font;
}

QFont interfaceRegularFont(int size) {
    return InterfaceFonts::shared().fontNamed("Lato-Regular", size).value_or(systemFontOfSize(14));
}

QFont interfaceBoldFont(int size) {
    return InterfaceFonts::shared().fontNamed("Lato-Bold", size).value_or(systemFontOfSize(14, QFont::Bold));
}

// Names are matched exactly, case included, and a registered face wins over a substitute of the
// same name. Without such a face, "Helvetica-Bold" at 13 gives bold Liberation Sans of 13 pixels,
// and an unlisted name gives the system font in normal weight.
QFont fontWithName(const QString& name, int size) {
    if (const std::optional<QFont> registered = InterfaceFonts::shared().fontNamed(name, size))
        return *registered;
    for (const Substitute& substitute : substitutes) {
        if (name == QLatin1String(substitute.name))
            return fontOfFamily(substitute.family, size, substitute.weight);
    }
    return systemFontOfSize(size);
}

QFont systemFontOfSize(int size, QFont::Weight weight) {
    return fontOfFamily(systemFamily, size, weight);
}

QFont monospacedDigitSystemFontOfSize(int size, QFont::Weight weight) {
    return systemFontOfSize(size, weight);
}
