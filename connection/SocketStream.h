#pragma once

#include "connection/SocketAddress.h"
#include "connection/StreamError.h"
#include "connection/TlsSettings.h"

#include <QString>

#include <functional>
#include <memory>

// The byte stream under an AsyncSocket: it connects, reads and writes without blocking and reports what
// happened through its event handler, driven by the event loop. The handler is never called from inside
// one of the stream's own operations, and it may destroy the stream.
class SocketStream {
public:
    enum class Event {
        Opened,            // connected: reading and writing may begin
        HasBytesAvailable, // bytes arrived (also: a TLS start completed)
        CanAcceptBytes,    // room to write (also: a TLS start completed)
        ErrorOccurred,     // see error()
        EndEncountered,    // the peer closed and every byte it sent has been read
    };
    using EventHandler = std::function<void(Event)>;
    // For diagnostics.
    enum class Status { NotOpen, Opening, Open, Reading, Writing, AtEnd, Closed, Error };

    virtual ~SocketStream() = default;

    virtual void setEventHandler(EventHandler handler) = 0;
    // The platform resolves the name; a failure arrives as an event.
    virtual void openToHost(const QString& host, quint16 port) = 0;
    virtual void openToAddress(const SocketAddress& address) = 0;
    // Before openToAddress: the local end of the connection to come. False with error() when the address
    // cannot be had.
    virtual bool bindTo(const SocketAddress& address) = 0;
    // A connection already made (one that a listener accepted): the stream owns the handle from now on, and
    // Opened follows as for the other opens. False when the handle cannot be taken.
    virtual bool openOnDescriptor(qintptr descriptor) = 0;

    virtual bool isOpen() const = 0;
    virtual Status status() const = 0;
    virtual bool hasBytesAvailable() const = 0;
    virtual bool canAcceptBytes() const = 0;
    // Both answer the number of bytes moved, -1 on failure.
    virtual qint64 read(char* data, qint64 maxLength) = 0;
    virtual qint64 write(const char* data, qint64 length) = 0;
    // Starts a client handshake in band; its completion is the next HasBytesAvailable or CanAcceptBytes.
    // False when TLS cannot be started.
    virtual bool startTls(const TlsSettings& settings) = 0;

    virtual StreamError error() const = 0;
    virtual SocketAddress peer() const = 0;
    virtual SocketAddress local() const = 0;
};

using SocketStreamFactory = std::function<std::unique_ptr<SocketStream>()>;
