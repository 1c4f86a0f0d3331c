/*
 * Lowers the whole text, then raises each letter that opens it or directly follows white space.
 */
#include "panels/CapitalizedWords.h"

QString capitalizedWords(const QString& text) {
    QString title = text.toLower();
    bool wordStart = true;
    for (QChar& character : title) {
        if (wordStart && character.isLetter())
            character = character.toUpper();
        wordStart = character.isSpace();
    }
    return title;
}
