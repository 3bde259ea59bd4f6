#include "host/WindowSystem.h"

#include <QByteArray>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

QByteArray env(const char* name) { return QByteArray(std::getenv(name)); }

bool connectUnixSocket(const QByteArray& path, bool abstract)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    if (path.size() + offset >= sizeof(addr.sun_path))
        return false;
    std::memcpy(addr.sun_path + offset, path.constData(), std::size_t(path.size()));
    const socklen_t len = socklen_t(offsetof(sockaddr_un, sun_path) + offset + std::size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), len) == 0;
    ::close(fd);
    return ok;
}

// A connection attempt that gives up after timeoutMs, so a dead host cannot hang the caller.
bool connectTcp(const QByteArray& host, int port, int timeoutMs)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.constData(), QByteArray::number(port).constData(), &hints, &found) != 0)
        return false;
    bool ok = false;
    for (addrinfo* a = found; a && !ok; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0)
            continue;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            ok = true;
        } else if (errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            int error = 0;
            socklen_t len = sizeof(error);
            ok = ::poll(&p, 1, timeoutMs) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
        }
        ::close(fd);
    }
    ::freeaddrinfo(found);
    return ok;
}

// An X display answers on its socket: ":0" and "unix:0.0" on the local one, "host:0"
// on TCP port 6000 + the display number.
bool x11DisplayReachable(const QByteArray& display)
{
    const int colon = display.lastIndexOf(':');
    if (colon < 0)
        return false;
    const QByteArray host = display.left(colon);
    QByteArray number = display.mid(colon + 1);
    if (const int dot = number.indexOf('.'); dot >= 0)
        number.truncate(dot);
    if (!host.isEmpty() && host != "unix" && !host.startsWith('/')) {
        bool isNumber = false;
        const int n = number.toInt(&isNumber);
        return isNumber && connectTcp(host, 6000 + n, 2000);
    }
    if (host.startsWith('/'))
        return QFileInfo::exists(QString::fromLocal8Bit(host));
    const QByteArray path = "/tmp/.X11-unix/X" + number;
    return connectUnixSocket(path, true) || connectUnixSocket(path, false);
}

bool waylandReachable(const QByteArray& display)
{
    if (display.startsWith('/'))
        return connectUnixSocket(display, false);
    const QByteArray runtime = env("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && connectUnixSocket(runtime + '/' + display, false);
}

void say(QString* why, const QString& text)
{
    if (why)
        *why = text;
}

} // namespace

bool WindowSystemReachable(QString* why)
{
    const QByteArray platform = env("QT_QPA_PLATFORM").split(':').first().split(';').first();
    const QByteArray display = env("DISPLAY");
    const QByteArray wayland = env("WAYLAND_DISPLAY");

    if (platform == "offscreen" || platform == "minimal" || platform == "vnc" || platform == "eglfs"
        || platform == "linuxfb") {
        return true;
    }
    if (platform == "wayland" || (platform.isEmpty() && display.isEmpty() && !wayland.isEmpty())) {
        if (!wayland.isEmpty() && waylandReachable(wayland))
            return true;
        say(why, QStringLiteral("the Wayland display \"%1\" cannot be reached").arg(QString::fromLocal8Bit(wayland)));
        return false;
    }
    if (display.isEmpty()) {
        say(why, QStringLiteral("no display: DISPLAY is not set (nor WAYLAND_DISPLAY or QT_QPA_PLATFORM)"));
        return false;
    }
    if (!x11DisplayReachable(display)) {
        say(why, QStringLiteral("the X display \"%1\" cannot be reached").arg(QString::fromLocal8Bit(display)));
        return false;
    }
    return true;
}
