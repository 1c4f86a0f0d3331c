/*
 * Decodes XML entities in a copy of the given text, through one shared instance that is created on
 * first use.
 */
#include "kit/OrvixUtilities.h"

OrvixUtilities& OrvixUtilities::sharedUtilities() {
    static OrvixUtilities utilities;
    return utilities;
}

QString OrvixUtilities::unescapedString(const QString& text) const {
    QString result = text;
    result.replace("&amp;", "&");
    result.replace("&apos;", "'");
    result.replace("&quot;", "\"");
    result.replace("&lt;", "<");
    result.replace("&gt;", ">");
    return result;
}
