#pragma once

#include <QString>

// Small text helpers for names that come from agents.
class OrvixUtilities {
public:
    static OrvixUtilities& sharedUtilities();

    // The five XML entities replaced, "&amp;" first, each replacement working on the result of the one
    // before: "&amp;lt;" becomes "<".
    QString unescapedString(const QString& text) const;
};
