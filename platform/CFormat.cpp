/*
 * Formats text with the calling thread switched to the C locale, then switches back; other threads
 * keep theirs.
 */
#include "platform/CFormat.h"

#include <cstdarg>
#include <cstdio>
#include <locale.h>
#include <vector>

QString cFormat(const char* format, ...) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    const locale_t previous = uselocale(cLocale);

    char buffer[256];
    va_list arguments;
    va_start(arguments, format);
    va_list retry;
    // The first vsnprintf uses up its argument list, so a second pass needs its own copy.
    va_copy(retry, arguments);
    const int length = vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);

    QString result;
    // The length leaves out the final zero: 255 bytes fit, 256 take the second pass.
    if (length >= 0 && size_t(length) < sizeof buffer) {
        result = QString::fromUtf8(buffer, length);
    } else if (length >= 0) {
        std::vector<char> large(size_t(length) + 1);
        vsnprintf(large.data(), large.size(), format, retry);
        result = QString::fromUtf8(large.data(), length);
    }
    va_end(retry);
    uselocale(previous);
    return result;
}
