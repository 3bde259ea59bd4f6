#pragma once
// RoundTripProxy: a TCP proxy on a free port of 127.0.0.1 in front of a server port,
// for tests and benchmarks of how a client behaves on a slow line. Each direction
// can be delayed, and the proxy counts round trips: one each time a server answers
// what its client said since the last answer, over all connections. Several requests
// a client sends without waiting for an answer are one round trip, as they cost one
// on a far line; a message that gets no answer (the last goodbye) costs none.
//
//   RoundTripProxy proxy(server.Port(), 10ms);
//   auto db = ... attach to proxy.Through(server.DatabaseName("t.fdb")) ...
//   proxy.RoundTrips()

#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class RoundTripProxy {
public:
    explicit RoundTripProxy(int targetPort, std::chrono::milliseconds oneWayDelay = {});
    // Ends every connection and the listener.
    ~RoundTripProxy();
    RoundTripProxy(const RoundTripProxy&) = delete;
    RoundTripProxy& operator=(const RoundTripProxy&) = delete;

    int Port() const { return port_; }
    // The same database reached through the proxy: "127.0.0.1/<port>:<path>" with this
    // proxy's port.
    QString Through(const QString& databaseName) const;

    int RoundTrips() const { return roundTrips_.load(); }
    int Connections() const { return connections_.load(); }
    void ResetCounts();

private:
    void acceptLoop();
    void relay(int client);

    int targetPort_;
    std::chrono::milliseconds delay_;
    int listener_ = -1;
    int port_ = 0;
    int stopPipe_[2] = {-1, -1};
    std::atomic<int> roundTrips_{0};
    std::atomic<int> connections_{0};
    std::thread acceptor_;
    std::mutex relaysMutex_;
    std::vector<std::thread> relays_;
};
