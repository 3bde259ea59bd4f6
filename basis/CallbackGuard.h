#pragma once
// Qt calls our virtuals (an item model's reads, a paint, a timer tick) from its own
// frames, which an exception must not unwind: with the host's own application no
// handler of ours sits above them. GuardCallback runs such a call, answers a neutral
// value when it fails and shows the error later from the event loop, so that no box
// opens inside a paint. A view asks every visible cell, so while one failure waits to
// be shown or is being shown the further ones are dropped, and the same failure as the
// one shown last is not shown again.

#include <utility>

// Shows the exception being handled (call it inside a catch block) once the event loop
// runs again; EAbort is dropped silently.
void ReportCaughtLater() noexcept;

template <class Result, class Call>
Result GuardCallback(Result neutral, Call&& call) noexcept
{
    try {
        return std::forward<Call>(call)();
    } catch (...) {
        ReportCaughtLater();
        return neutral;
    }
}

template <class Call>
void GuardCallback(Call&& call) noexcept
{
    try {
        std::forward<Call>(call)();
    } catch (...) {
        ReportCaughtLater();
    }
}
