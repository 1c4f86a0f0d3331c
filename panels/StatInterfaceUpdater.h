#pragma once

#include "panels/StatInterface.h"

class QUrl;

// The notice above a server's columns that a newer agent build has been published for the server's
// platform: "More Info" opens the download page, "Hide" puts the notice away for that build for good.
// The server decides whether it is wanted and places it; it is in no column and has no display mode.
class StatInterfaceUpdater : public StatInterface {
    Q_OBJECT
public:
    explicit StatInterfaceUpdater(Server* server);

    void cleanup() override;

    // The download page of the platform's agent, when the published document names one a browser shows.
    void info();
    // Wanted no more, for this build.
    void hide();

    // The download address the published document gives for an agent platform; only web pages are taken.
    static QUrl downloadAddress(const QString& published);

    // The published build the notice offers, and whether the notice is wanted.
    qint64 build = 0;
    bool hasUpdate = false;

private:
    void loadInterface();
};
