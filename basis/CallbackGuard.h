#pragma once
// The one barrier where Qt calls our code. RunUserCommand runs what the user started
// (a click, a key, a deferred step) and shows its failure at once; GuardCallback runs
// what Qt asks of us inside its own frames and shows the failure later.
//
// Qt calls our virtuals (an item model's reads, a paint, a timer tick) from its own
// frames, which an exception must not unwind: with the host's own application no
// handler of ours sits above them. GuardCallback runs such a call, answers a neutral
// value when it fails and shows the error later from the event loop, so that no box
// opens inside a paint. A view asks every visible cell, so while one failure waits to
// be shown or is being shown the further ones are dropped, and the same failure as the
// one shown last is not shown again.

#include <functional>
#include <utility>

enum class CommandOutcome {
    Done,    // ran to its end
    Aborted, // ended by EAbort, silently
    Failed,  // ended by an error, which has been shown
};

// Runs a command started by the user. EAbort ends it silently; any other error is
// shown as an error box with its own text and id, the way the platform's general
// error display shows what no handler caught. Nothing leaves it.
CommandOutcome RunUserCommand(const std::function<void()>& command) noexcept;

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
