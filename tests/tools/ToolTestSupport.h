#pragma once

#include "platform/UserDefaults.h"

#include <QString>
#include <QTextCharFormat>

#include <memory>

class NetworkToolPage;
class QWidget;

namespace ToolTestSupport {

// Settings of the test's own, in a fresh folder.
std::unique_ptr<UserDefaults> freshDefaults(const QString& name);

// The results as plain text, one line per text line.
QString resultsText(const NetworkToolPage& page);
// The character format at the first place the text shows in the results.
QTextCharFormat formatOf(const NetworkToolPage& page, const QString& text);
// The gutter's numbers, by 1-based text line, as "line:number" texts in line order.
QStringList gutter(const NetworkToolPage& page);

// A click of the left button at the view's centre.
void click(QWidget* view);
// The window drawn at twice its size, saved under the build tree's "pictures/tools" for looking at.
void savePicture(QWidget* window, const QString& name);

// Why this process cannot send an echo request to the loopback address; empty when it can.
QString cannotPing();

} // namespace ToolTestSupport
