/*
 * Swaps the field's text and placeholder for their translations, leaving a null one alone.
 */
#include "kit/LocalizableTextField.h"

#include "platform/Translations.h"

void LocalizableTextField::awakeFromNib() {
    if (!text().isNull())
        setText(translatedString(text()));
    if (!placeholderText().isNull())
        setPlaceholderText(translatedString(placeholderText()));
}
