#pragma once
// A port of 127.0.0.1 that takes connections but never answers: an attach to it waits
// until the port is closed.

#include <QString>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

class SilentServer {
public:
    SilentServer()
    {
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(socket_, 4) != 0
            || ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "no listening socket";
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer() { Close(); }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    QString DatabaseName(const QString& file = QStringLiteral("/nirgends/live.fdb")) const
    {
        return QStringLiteral("127.0.0.1/%1:%2").arg(port_).arg(file);
    }
    // Whether a client has connected (waits; the guard only stops a hung test).
    bool Connected() const
    {
        pollfd request{socket_, POLLIN, 0};
        return ::poll(&request, 1, 60000) == 1;
    }
    // Refuses the waiting client: its attach fails.
    void Close()
    {
        if (socket_ >= 0)
            ::close(socket_);
        socket_ = -1;
    }

private:
    int socket_ = -1;
    int port_ = 0;
};
