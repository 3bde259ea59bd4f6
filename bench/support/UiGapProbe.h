#pragma once
// How long the thread's event loop went without turning: the longest gap between two
// ticks of a 1 ms timer, from Start on (ui_gap_ms counters).

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

class UiGapProbe {
public:
    UiGapProbe()
    {
        tick_.setInterval(1);
        QObject::connect(&tick_, &QTimer::timeout, [this] {
            longestMs_ = std::max(longestMs_, sinceTick_.nsecsElapsed() / 1e6);
            sinceTick_.restart();
        });
    }
    void Start()
    {
        sinceTick_.start();
        tick_.start();
    }
    double LongestMs() const { return longestMs_; }

private:
    QTimer tick_;
    QElapsedTimer sinceTick_;
    double longestMs_ = 0;
};
