#pragma once

#include <QUrl>

// The project's pages on its web site, which the menus and the settings sheet open in the default browser.
namespace ProjectPages {

QUrl home();
QUrl social();
QUrl help();

} // namespace ProjectPages
