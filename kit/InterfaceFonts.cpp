#include "kit/InterfaceFonts.h"

#include <QDir>
#include <QFontDatabase>
#include <QRawFont>

namespace {

QFont systemFont(bool bold) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(14);
    font.setBold(bold);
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
        if (QFontDatabase::addApplicationFont(path) < 0)
            continue;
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
    QFont font = QFontDatabase::font(face->family, face->style, 12);
    font.setPixelSize(size);
    return font;
}

QFont interfaceRegularFont(int size) {
    return InterfaceFonts::shared().fontNamed("Lato-Regular", size).value_or(systemFont(false));
}

QFont interfaceBoldFont(int size) {
    return InterfaceFonts::shared().fontNamed("Lato-Bold", size).value_or(systemFont(true));
}
