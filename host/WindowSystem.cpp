#include "host/WindowSystem.h"

#include "basis/Names.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>

#include <dlfcn.h>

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

bool connectUnixSocket(const QByteArray& path)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (std::size_t(path.size()) >= sizeof(addr.sun_path))
        return false;
    std::memcpy(addr.sun_path, path.constData(), std::size_t(path.size()));
    const socklen_t len = socklen_t(offsetof(sockaddr_un, sun_path) + std::size_t(path.size()));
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

// A real X connection with the host's authorization (XAUTHORITY): a server that
// answers but refuses us is as useless as none. libxcb is loaded for the check
// only, so the library does not depend on it where X is not used.
bool x11ConnectionAccepted(const QByteArray& display)
{
    struct xcb_connection_t;
    using Connect = xcb_connection_t* (*)(const char*, int*);
    using HasError = int (*)(xcb_connection_t*);
    using Disconnect = void (*)(xcb_connection_t*);
    void* xcb = ::dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (xcb == nullptr)
        return false; // Qt's X platform needs it too
    const auto connect = reinterpret_cast<Connect>(::dlsym(xcb, "xcb_connect"));
    const auto hasError = reinterpret_cast<HasError>(::dlsym(xcb, "xcb_connection_has_error"));
    const auto disconnect = reinterpret_cast<Disconnect>(::dlsym(xcb, "xcb_disconnect"));
    bool accepted = false;
    if (connect && hasError && disconnect) {
        int screen = 0;
        xcb_connection_t* connection = connect(display.constData(), &screen);
        accepted = connection != nullptr && hasError(connection) == 0;
        if (connection != nullptr)
            disconnect(connection); // an error connection is freed the same way
    }
    ::dlclose(xcb);
    return accepted;
}

// A remote display ("host:0", TCP port 6000 + the number) is first reached with a
// time limit, so a dead host cannot hang the caller inside the X library.
bool x11DisplayUsable(const QByteArray& display)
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
        if (!isNumber || !connectTcp(host, 6000 + n, 2000))
            return false;
    }
    return x11ConnectionAccepted(display);
}

bool waylandReachable(QByteArray display)
{
    if (display.isEmpty())
        display = "wayland-0";
    if (display.startsWith('/'))
        return connectUnixSocket(display);
    const QByteArray runtime = env("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && connectUnixSocket(runtime + '/' + display);
}

void say(QString* why, const QString& text)
{
    if (why)
        *why = text;
}


// The directories Qt searches for platform plugins, before any application exists.
QStringList platformPluginDirs()
{
    QStringList dirs;
    const QString own = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH");
    if (!own.isEmpty())
        dirs << own;
    for (const QString& path : qEnvironmentVariable("QT_PLUGIN_PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts))
        dirs << path + QStringLiteral("/platforms");
    dirs << QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
    const QString exeDir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    dirs << exeDir + QStringLiteral("/platforms") << exeDir + QStringLiteral("/plugins/platforms");
    return dirs;
}

// The plugin files that answer to the platform name; their metadata is read without
// loading them. `searched` tells whether any plugin directory exists at all.
QStringList platformPluginFiles(const QByteArray& name, bool& searched)
{
    const QString wanted = QString::fromLocal8Bit(name);
    QStringList files;
    searched = false;
    for (const QString& dir : platformPluginDirs()) {
        searched = searched || QFileInfo(dir).isDir();
        for (const QFileInfo& file : QDir(dir).entryInfoList(QDir::Files)) {
            const QJsonObject meta = QPluginLoader(file.absoluteFilePath()).metaData();
            const QJsonArray keys = meta.value(QStringLiteral("MetaData")).toObject().value(QStringLiteral("Keys")).toArray();
            for (const QJsonValue& key : keys)
                if (SameName(key.toString(), wanted))
                    files << file.absoluteFilePath();
        }
    }
    return files;
}

// A plugin whose libraries cannot all be found ends the process inside Qt just as a
// missing one; loading it once, every symbol bound, shows that first.
bool pluginLoads(const QString& file, QString& error)
{
    void* handle = ::dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        error = QString::fromLocal8Bit(::dlerror());
        return false;
    }
    ::dlclose(handle);
    return true;
}

// Whether Qt can take a platform plugin of that name. Where none of the plugin
// directories exists (a Qt placed by a configuration file of the host) the answer is
// left to Qt.
bool platformPluginUsable(const QByteArray& platform, QString& reason)
{
    bool searched = false;
    const QStringList files = platformPluginFiles(platform, searched);
    if (files.isEmpty()) {
        reason = QStringLiteral("Qt has no platform plugin \"%1\"").arg(QString::fromLocal8Bit(platform));
        return !searched;
    }
    QString error;
    for (const QString& file : files)
        if (pluginLoads(file, error))
            return true;
    reason = QStringLiteral("the platform plugin \"%1\" cannot be loaded: %2").arg(QString::fromLocal8Bit(platform), error);
    return false;
}

// The platforms Qt tries, in order: QT_QPA_PLATFORM ("a;b", each "name:options"),
// else Wayland first in a Wayland session outside GNOME, then X.
QList<QByteArray> candidatePlatforms()
{
    QList<QByteArray> names;
    const QByteArray chosen = env("QT_QPA_PLATFORM");
    if (!chosen.isEmpty()) {
        for (const QByteArray& entry : chosen.split(';'))
            if (!entry.isEmpty())
                names << entry.split(':').first();
        return names;
    }
    const QByteArray desktop = env("XDG_CURRENT_DESKTOP").toLower() + env("XDG_SESSION_DESKTOP").toLower();
    if ((!env("WAYLAND_DISPLAY").isEmpty() || env("XDG_SESSION_TYPE") == "wayland") && !desktop.contains("gnome"))
        names << "wayland";
    names << "xcb";
    return names;
}

// Whether the platform's display can be used; a reason for the caller when not.
bool platformUsable(const QByteArray& platform, QString& reason)
{
    if (!platformPluginUsable(platform, reason))
        return false;
    if (platform == "xcb") {
        const QByteArray display = env("DISPLAY");
        if (display.isEmpty()) {
            reason = QStringLiteral("no display: DISPLAY is not set (nor WAYLAND_DISPLAY or QT_QPA_PLATFORM)");
            return false;
        }
        if (!x11DisplayUsable(display)) {
            reason = QStringLiteral("the X display \"%1\" cannot be reached or refuses the connection")
                         .arg(QString::fromLocal8Bit(display));
            return false;
        }
        return true;
    }
    if (platform.startsWith("wayland")) {
        const QByteArray display = env("WAYLAND_DISPLAY");
        if (!waylandReachable(display)) {
            reason = QStringLiteral("the Wayland display \"%1\" cannot be reached").arg(QString::fromLocal8Bit(display));
            return false;
        }
    }
    return true;
}

} // namespace

bool WindowSystemReachable(QString* why)
{
    QString reason;
    for (const QByteArray& platform : candidatePlatforms())
        if (platformUsable(platform, reason))
            return true;
    say(why, reason);
    return false;
}
