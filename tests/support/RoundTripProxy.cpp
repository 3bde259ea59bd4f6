/*
 * Relays TCP connections from a loopback port to another one, holding back each chunk of bytes for
 * a fixed delay and counting question-and-answer turns. The constructor opens the listener and
 * starts the accept thread, which gives every accepted client a relay thread of its own. A relay
 * reads from both sockets, queues what it read with a due time and sends it on when that time
 * comes. The threads share the atomic counters and the stop pipe, through which the destructor
 * wakes them before it joins them.
 */
#include "tests/support/RoundTripProxy.h"

#include <QRegularExpression>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <deque>
#include <stdexcept>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Bytes on their way in one direction, each chunk due at its time.
struct Line {
    int from = -1;
    int to = -1;
    std::deque<std::pair<Clock::time_point, std::string>> pending;
    // False once reading has ended or a send has failed; chunks still pending are worked off after
    // that.
    bool open = true;
};

int connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

bool sendAll(int fd, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a closed peer into an error return; otherwise SIGPIPE could end the
        // whole test process.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

} // namespace

RoundTripProxy::RoundTripProxy(int targetPort, std::chrono::milliseconds oneWayDelay)
    : targetPort_(targetPort), delay_(oneWayDelay)
{
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener_, 16) != 0
        || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 || ::pipe(stopPipe_) != 0)
        throw std::runtime_error("the proxy cannot listen");
    // The bind asked for port 0, so the kernel chose the port and getsockname put it into address.
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

RoundTripProxy::~RoundTripProxy()
{
    const char stop = 1;
    // Nobody reads this byte, so the pipe stays readable and the one write wakes the acceptor and
    // all relays.
    [[maybe_unused]] const ssize_t written = ::write(stopPipe_[1], &stop, 1);
    // The acceptor goes first: after it has ended, no thread can be added to relays_ while the
    // loop joins them.
    acceptor_.join();
    {
        const std::lock_guard<std::mutex> lock(relaysMutex_);
        for (std::thread& relay : relays_)
            relay.join();
    }
    ::close(listener_);
    ::close(stopPipe_[0]);
    ::close(stopPipe_[1]);
}

QString RoundTripProxy::Through(const QString& databaseName) const
{
    QString name = databaseName;
    name.replace(QRegularExpression(QStringLiteral("^127\\.0\\.0\\.1/\\d+:")), QStringLiteral("127.0.0.1/%1:").arg(port_));
    return name;
}

void RoundTripProxy::ResetCounts()
{
    // A relay keeps its clientAsked, so a question read before the reset still counts if its
    // answer comes after it.
    roundTrips_ = 0;
    connections_ = 0;
}

void RoundTripProxy::acceptLoop()
{
    for (;;) {
        pollfd waits[2] = {{listener_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0 || (waits[1].revents & POLLIN))
            return;
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0)
            continue;
        const int on = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        ++connections_;
        const std::lock_guard<std::mutex> lock(relaysMutex_);
        relays_.emplace_back([this, client] { relay(client); });
    }
}

// Both directions of one connection; a round trip is counted when the server answers
// what the client said since the last answer.
void RoundTripProxy::relay(int client)
{
    const int server = connectTo(targetPort_);
    if (server < 0) {
        ::close(client);
        return;
    }
    Line up{client, server, {}, true};
    Line down{server, client, {}, true};
    bool clientAsked = false;
    char buffer[65536];
    while (up.open || down.open || !up.pending.empty() || !down.pending.empty()) {
        const Clock::time_point now = Clock::now();
        for (Line* line : {&up, &down}) {
            while (!line->pending.empty() && line->pending.front().first <= now) {
                if (!sendAll(line->to, line->pending.front().second))
                    line->open = false;
                line->pending.pop_front();
            }
            if (!line->open && line->pending.empty())
                ::shutdown(line->to, SHUT_WR);
        }
        // Sending may just have emptied the last queue; without this check poll would wait with no
        // timeout and only the stop pipe to wake it.
        if (!up.open && !down.open && up.pending.empty() && down.pending.empty())
            break;
        int timeout = -1;
        for (Line* line : {&up, &down})
            if (!line->pending.empty()) {
                // The cast rounds down: a chunk due in 9.7 ms gives 9, and later passes poll with
                // 0 until it is due.
                const auto due = std::chrono::duration_cast<std::chrono::milliseconds>(line->pending.front().first - now);
                const int ms = std::max<int>(0, int(due.count()));
                timeout = timeout < 0 ? ms : std::min(timeout, ms);
            }
        // poll skips negative descriptors; a socket at its end would otherwise report ready on
        // every pass.
        pollfd waits[3] = {{up.open ? client : -1, POLLIN, 0}, {down.open ? server : -1, POLLIN, 0},
                           {stopPipe_[0], POLLIN, 0}};
        if (::poll(waits, 3, timeout) < 0 || (waits[2].revents & POLLIN))
            break;
        for (int i = 0; i < 2; ++i) {
            if (!(waits[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            Line& line = i == 0 ? up : down;
            const ssize_t n = ::recv(line.from, buffer, sizeof buffer, 0);
            if (n <= 0) {
                line.open = false;
                continue;
            }
            if (i == 0) {
                clientAsked = true;
            } else if (clientAsked) {
                // Two requests followed by an answer in three chunks count once: the first chunk
                // clears the flag.
                ++roundTrips_;
                clientAsked = false;
            }
            // Takes the time afresh, since poll may have waited long after now was read. The delay
            // is constant, so the front chunk is the earliest due.
            line.pending.emplace_back(Clock::now() + delay_, std::string(buffer, size_t(n)));
        }
    }
    ::close(client);
    ::close(server);
}
