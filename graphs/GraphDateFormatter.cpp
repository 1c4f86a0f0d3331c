/*
 * Wraps an ICU date format: the factories open the handle, format turns a time into text, and the
 * unique_ptr closes the handle. A failed opening leaves it null, which format answers with an
 * empty text. Separately, the class works out whether the locale's clock shows a day period and
 * remembers the answer until the default locale changes.
 */
#include "graphs/GraphDateFormatter.h"

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <unicode/udat.h>
#include <unicode/udatpg.h>
#include <unicode/uloc.h>

namespace {

UDateFormatStyle icuStyle(GraphDateFormatter::Style style) {
    switch (style) {
    case GraphDateFormatter::Style::None:
        return UDAT_NONE;
    case GraphDateFormatter::Style::Short:
        return UDAT_SHORT;
    case GraphDateFormatter::Style::Medium:
        return UDAT_MEDIUM;
    }
    return UDAT_NONE;
}

// Borrows the string's buffer, so the result is valid only while the text lives unchanged.
const UChar* utf16(const QString& text) {
    return reinterpret_cast<const UChar*>(text.utf16());
}

// Whether a date pattern shows a day period outside its quoted literals.
bool hasDayPeriod(const UChar* pattern, int32_t length) {
    // A doubled quote, ICU's way to write an apostrophe, flips this twice and so changes nothing.
    bool quoted = false;
    for (int32_t i = 0; i < length; ++i) {
        if (pattern[i] == u'\'')
            quoted = !quoted;
        else if (!quoted && pattern[i] == u'a')
            return true;
    }
    return false;
}

} // namespace

void GraphDateFormatter::Close::operator()(void* format) const {
    udat_close(static_cast<UDateFormat*>(format));
}

GraphDateFormatter GraphDateFormatter::withPattern(const QString& pattern) {
    UErrorCode status = U_ZERO_ERROR;
    UDateFormat* format = udat_open(UDAT_PATTERN, UDAT_PATTERN, nullptr, nullptr, 0, utf16(pattern),
                                    int32_t(pattern.size()), &status);
    return GraphDateFormatter(U_SUCCESS(status) ? format : nullptr);
}

GraphDateFormatter GraphDateFormatter::withStyles(Style date, Style time) {
    UErrorCode status = U_ZERO_ERROR;
    // ICU takes the time style before the date style, the reverse of this method's parameters.
    UDateFormat* format = udat_open(icuStyle(time), icuStyle(date), nullptr, nullptr, 0, nullptr, 0, &status);
    return GraphDateFormatter(U_SUCCESS(status) ? format : nullptr);
}

bool GraphDateFormatter::uses12HourClock() {
    // Asked at every drawing of the time labels; the answer changes only with the locale.
    static std::string answeredLocale;
    // Shared by all callers without a lock, so calls have to stay on one thread.
    static bool answer = false;
    const char* locale = uloc_getDefault();
    if (answeredLocale != locale) {
        answer = dayPeriodInClock();
        answeredLocale = locale;
    }
    return answer;
}

bool GraphDateFormatter::dayPeriodInClock() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UDateTimePatternGenerator, decltype(&udatpg_close)> generator(
        udatpg_open(nullptr, &status), &udatpg_close);
    if (U_FAILURE(status))
        return false;
    std::array<UChar, 64> pattern{};
    // The skeleton "j" asks for the hour in the form the locale prefers, such as "h a" or "HH".
    const int32_t length =
        udatpg_getBestPattern(generator.get(), u"j", 1, pattern.data(), int32_t(pattern.size()), &status);
    // A pattern too long for the buffer is a failure status, so the scan stays within the array.
    return U_SUCCESS(status) && hasDayPeriod(pattern.data(), length);
}

QString GraphDateFormatter::format(double secondsSince1970) const {
    if (!m_format || !std::isfinite(secondsSince1970))
        return {};
    std::array<UChar, 128> text{};
    UErrorCode status = U_ZERO_ERROR;
    // ICU counts in milliseconds.
    const int32_t length =
        udat_format(static_cast<const UDateFormat*>(m_format.get()), secondsSince1970 * 1000.0, text.data(),
                    int32_t(text.size()), nullptr, &status);
    if (U_FAILURE(status))
        return {};
    // A text that fills the buffer exactly has no terminator, hence the explicit length.
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text.data()), length);
}
