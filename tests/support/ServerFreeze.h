#pragma once
// ServerFreeze: the private server's process stopped (SIGSTOP) while the object lives.
// Connections and requests reach it, but nothing answers: the server is slow without
// end. It goes on by itself after `bound`, so that a test whose UI thread waits on the
// server fails instead of hanging; ThawedByBound then tells so.
//
//   ServerFreeze freeze(server);
//   ... the dialog reads; a QTimer must still fire ...
//   EXPECT_FALSE(freeze.ThawedByBound());
//   freeze.Thaw();

#include "tests/support/FirebirdServer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <signal.h>

class ServerFreeze {
public:
    explicit ServerFreeze(const FirebirdServer& server, std::chrono::milliseconds bound = std::chrono::seconds(20))
        : pid_(pid_t(server.ProcessId()))
    {
        ::kill(pid_, SIGSTOP);
        guard_ = std::thread([this, bound] {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!wake_.wait_for(lock, bound, [this] { return thawed_; })) {
                thawedByBound_ = true;
                thawed_ = true;
                ::kill(pid_, SIGCONT);
            }
        });
    }
    ~ServerFreeze() { Thaw(); }
    ServerFreeze(const ServerFreeze&) = delete;
    ServerFreeze& operator=(const ServerFreeze&) = delete;

    void Thaw()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (!thawed_)
                ::kill(pid_, SIGCONT);
            thawed_ = true;
        }
        wake_.notify_all();
        if (guard_.joinable())
            guard_.join();
    }
    // The bound ran out before Thaw: whatever waited had to wait for it.
    bool ThawedByBound() const { return thawedByBound_; }

private:
    pid_t pid_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool thawed_ = false;
    std::atomic<bool> thawedByBound_{false};
    std::thread guard_;
};
