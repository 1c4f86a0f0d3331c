/*
 * Saves ICU's process-wide defaults on construction, replaces them, and puts them back on
 * destruction, so texts do not depend on the machine.
 */
#pragma once

#include <string>
#include <unicode/ucal.h>
#include <unicode/uloc.h>

// Pins ICU's default locale and time zone for the life of the object.
class PinnedLocale {
public:
    explicit PinnedLocale(const char* locale, const char16_t* zone = u"UTC") : m_locale(uloc_getDefault()) {
        UErrorCode status = U_ZERO_ERROR;
        m_zoneLength = ucal_getDefaultTimeZone(m_zone, 64, &status);
        uloc_setDefault(locale, &status);
        ucal_setDefaultTimeZone(zone, &status);
    }
    ~PinnedLocale() {
        UErrorCode status = U_ZERO_ERROR;
        uloc_setDefault(m_locale.c_str(), &status);
        // ICU may leave a name that fills the buffer without a terminator, so one is written, at
        // index 63 at the latest.
        m_zone[m_zoneLength < 64 ? m_zoneLength : 63] = 0;
        ucal_setDefaultTimeZone(m_zone, &status);
    }
    PinnedLocale(const PinnedLocale&) = delete;
    PinnedLocale& operator=(const PinnedLocale&) = delete;

private:
    std::string m_locale;
    UChar m_zone[64] = {};
    int32_t m_zoneLength = 0;
};
