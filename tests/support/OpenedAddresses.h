#pragma once

#include "QtPrinting.h"

#include <QList>
#include <QObject>
#include <QUrl>

// Every address the program asks the desktop to open while one lives, caught instead of starting a browser.
class OpenedAddresses : public QObject {
    Q_OBJECT
public:
    OpenedAddresses();
    ~OpenedAddresses() override;

    QList<QUrl> addresses;

public slots:
    void open(const QUrl& address);
};
