#pragma once

// Lets the main thread's GLib loop wait with epoll instead of poll. poll() costs a look at every open socket
// at each pass of the loop, so with hundreds of servers the loop's wait grows with the servers; epoll's cost
// grows only with the sockets that are ready.
class EpollPoll {
public:
    // Installs it on GLib's default context, the one Qt's loop runs on the main thread. False where epoll
    // cannot be had; the loop then keeps poll().
    static bool install();
};
