#pragma once

#include <QString>

#include <memory>

// Dates and times of the graphs in the current locale and time zone (ICU's defaults).
class GraphDateFormatter {
public:
    enum class Style { None, Short, Medium };

    // A fixed pattern ("H:mm", "LLL d") with the locale's names of days and months.
    static GraphDateFormatter withPattern(const QString& pattern);
    // The locale's own date and time styles.
    static GraphDateFormatter withStyles(Style date, Style time);
    // Whether the locale's clock shows a day period ("h a" rather than "HH").
    static bool uses12HourClock();

    // Seconds since 1970; an empty text when the formatter could not be made.
    QString format(double secondsSince1970) const;

private:
    static bool dayPeriodInClock();
    // ICU's formatter handle.
    struct Close {
        void operator()(void* format) const;
    };
    explicit GraphDateFormatter(void* format) : m_format(format) {}

    std::unique_ptr<void, Close> m_format;
};
