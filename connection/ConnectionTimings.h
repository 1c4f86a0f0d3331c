#pragma once

#include <chrono>

// How long each step of a connection may take. The defaults are the program's; tests shorten them.
struct ConnectionTimings {
    using Duration = std::chrono::milliseconds;

    // Phases of the server, one timer at a time.
    Duration connectPhase{30000};
    Duration securePhase{30000};
    // From the TCP connection (or the TLS handshake) up to the server details.
    Duration welcomePhase{30000};
    Duration passcodePhase{10000};
    Duration firstDataPhase{60000};
    Duration reconnectWait{5000};

    // Limits of the socket's own operations.
    Duration tcpConnect{15000};
    Duration write{60000};
    Duration read{120000};

    // Fetch scheduling.
    Duration collectorCheck{500};
    Duration firstFetchDelay{200};

    static double seconds(Duration duration) { return double(duration.count()) / 1000.0; }
};
