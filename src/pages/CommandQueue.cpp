#include "pages/CommandQueue.h"

#include <utility>

std::optional<tagCmdSpec> CCommandQueue::takeFront()
{
    if (m_queue.empty())
        return std::nullopt;
    tagCmdSpec front = std::move(m_queue.front());
    m_queue.pop_front();
    return front;
}

void CCommandQueue::setHandler(int code, Handler handler, bool clearsError)
{
    m_handlers[code] = tagEntry{std::move(handler), clearsError};
}

int CCommandQueue::run()
{
    int error = 0;
    while (std::optional<tagCmdSpec> command = takeFront()) {
        const auto it = m_handlers.find(command->command);
        int code = IllegalCommand;
        if (it != m_handlers.end()) {
            if (it->second.clearsError)
                error = 0;
            // A copy: the handler may register or queue while it runs.
            const Handler handler = it->second.handler;
            code = handler ? handler(*command) : 0;
        }
        if (code != 0)
            error = code;
        command->attachment.reset();
    }
    return error;
}
