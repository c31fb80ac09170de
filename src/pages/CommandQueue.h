#pragma once

#include "protocol/CommandSpec.h"

#include <deque>
#include <functional>
#include <map>
#include <optional>

// The page service's command queue and its dispatch: producers (the page
// request decoder, the operator GUI decoder, the page interface's timers)
// append at the back; one run takes records from the front until the queue
// is empty, records appended during the run included, and hands each to the
// handler registered for its command code.
//
// Runs on the event-loop thread only; the queue has no bound of its own.
class CCommandQueue
{
public:
    // A handler's result is the record's error code, 0 for success.
    using Handler = std::function<int(const tagCmdSpec &command)>;

    // The code of a record no handler is registered for.
    static constexpr int IllegalCommand = 34;

    void append(const tagCmdSpec &command) { m_queue.push_back(command); }
    bool empty() const { return m_queue.empty(); }
    std::size_t size() const { return m_queue.size(); }
    // The front record without taking it; null when the queue is empty.
    const tagCmdSpec *front() const { return m_queue.empty() ? nullptr : &m_queue.front(); }
    // The front record, taken out of the queue; absent when it is empty.
    std::optional<tagCmdSpec> takeFront();

    // One handler per command code; a later registration replaces an earlier
    // one. With clearsError the run's code goes back to 0 before the handler
    // runs, so an earlier failure of the run is not reported after it.
    void setHandler(int code, Handler handler, bool clearsError = false);
    bool hasHandler(int code) const { return m_handlers.count(code) != 0; }

    // Drains the queue: the code of the last failing record of this run, 0
    // when none failed (or a clearing handler ran after the failures).
    int run();

private:
    struct tagEntry
    {
        Handler handler;
        bool clearsError = false;
    };

    std::deque<tagCmdSpec> m_queue;
    std::map<int, tagEntry> m_handlers;
};
