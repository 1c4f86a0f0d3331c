// The floor: the least a client can do to receive what the client under test receives. One thread, epoll,
// OpenSSL, zlib and expat with handlers that do nothing; it replays the requests of a script at their times
// and reads the replies.
//
//     floor --script FIFO [--tls]
#include "Floor.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

int main(int argc, char** argv) {
    const char* script = nullptr;
    bool tls = false;
    bool understood = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--tls") == 0)
            tls = true;
        else if (std::strcmp(argv[i], "--script") == 0 && i + 1 < argc)
            script = argv[++i];
        else
            understood = false;
    }
    if (!understood || !script) {
        std::fprintf(stderr, "usage: floor --script FIFO [--tls]\n");
        return 2;
    }
    // Opened blocking, so that it waits for the writer; read without blocking.
    const int fd = open(script, O_RDONLY | O_CLOEXEC);
    if (fd < 0 || fcntl(fd, F_SETFL, O_NONBLOCK) != 0) {
        std::perror("floor: script");
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    return Floor(fd, tls).run();
}
