#pragma once

#include "platform/UserDefaults.h"

#include <QString>
#include <QTextCharFormat>

#include <memory>

class NetworkToolPage;

namespace ToolTestSupport {

// Settings of the test's own, in a fresh folder.
std::unique_ptr<UserDefaults> freshDefaults(const QString& name);

// The results as plain text, one line per text line.
QString resultsText(const NetworkToolPage& page);
// The character format at the first place the text shows in the results.
QTextCharFormat formatOf(const NetworkToolPage& page, const QString& text);
// The gutter's numbers, by 1-based text line, as "line:number" texts in line order.
QStringList gutter(const NetworkToolPage& page);

// Why this process cannot send an echo request to the loopback address; empty when it can.
QString cannotPing();

} // namespace ToolTestSupport
