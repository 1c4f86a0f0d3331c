#pragma once

#include <QString>

// A title made of a text in capitals: the first letter of each word upper case, the rest lower case
// ("DISK ACTIVITY" becomes "Disk Activity").
QString capitalizedWords(const QString& text);
