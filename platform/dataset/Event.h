#pragma once
// A small multicast event whose handlers are attached and detached at run time.
//
// Handlers run in the order they were attached. A handler may detach itself or any
// other handler while the event runs; a handler attached during a run is first called
// by the next run. An exception thrown by a handler (EAbort for a veto) ends the run
// and passes to whoever raised the event.

#include <QtGlobal>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace ds {

// Identifies one attached handler; 0 is never handed out.
using HandlerId = quint64;

template <typename... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    HandlerId connect(Handler handler)
    {
        const HandlerId id = ++lastId_;
        slots_.push_back(std::make_shared<Slot>(Slot{id, std::move(handler)}));
        return id;
    }

    // Detaching an id that is not attached does nothing.
    void disconnect(HandlerId id)
    {
        for (auto it = slots_.begin(); it != slots_.end(); ++it) {
            if ((*it)->id == id) {
                (*it)->alive = false;
                slots_.erase(it);
                return;
            }
        }
    }

    void disconnectAll()
    {
        for (auto& slot : slots_)
            slot->alive = false;
        slots_.clear();
    }

    bool isConnected(HandlerId id) const
    {
        for (const auto& slot : slots_)
            if (slot->id == id)
                return true;
        return false;
    }

    bool empty() const { return slots_.empty(); }

    void operator()(Args... args) const
    {
        if (slots_.empty())
            return;
        // A snapshot, so that handlers may attach and detach while we run.
        const std::vector<std::shared_ptr<Slot>> snapshot = slots_;
        for (const auto& slot : snapshot)
            if (slot->alive && slot->handler)
                slot->handler(args...);
    }

private:
    struct Slot {
        HandlerId id = 0;
        Handler handler;
        bool alive = true;
    };
    std::vector<std::shared_ptr<Slot>> slots_;
    HandlerId lastId_ = 0;
};

} // namespace ds
