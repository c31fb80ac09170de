/*
 * Runs a lister on a detached thread and lets callers wait for its result with a time limit. The
 * state lives in a shared tagState that each listing thread holds a copy of, so a thread still
 * listing after the owner is gone writes into state nobody reads. finished counts completed
 * listings and is what waiters compare against.
 */
#include "disk/DriveListing.h"

#include <QDebug>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace disk {

// Shared with the listing threads, which may outlive the owner.
struct CDriveListing::tagState
{
    std::mutex mutex;
    std::condition_variable changed;
    bool running = false;
    bool cancelled = false;
    unsigned long long finished = 0; // listings ended so far
    std::vector<tagDriveInfo> drives; // of the last one
};

CDriveListing::CDriveListing(Lister lister)
    : m_state(std::make_shared<tagState>())
    , m_lister(std::move(lister))
{
}

CDriveListing::~CDriveListing()
{
    cancel();
}

void CDriveListing::cancel()
{
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->cancelled = true;
    }
    m_state->changed.notify_all();
}

std::optional<std::vector<tagDriveInfo>> CDriveListing::list(int waitMs)
{
    std::unique_lock<std::mutex> lock(m_state->mutex);
    if (m_state->cancelled || !m_lister)
        return std::nullopt;
    // Waiting for finished + 1 lets a listing already running when this call comes satisfy it;
    // otherwise the one started below does.
    const unsigned long long wanted = m_state->finished + 1;
    if (!m_state->running) {
        m_state->running = true;
        try {
            std::thread([state = m_state, lister = m_lister] {
                std::vector<tagDriveInfo> drives = lister();
                {
                    std::lock_guard<std::mutex> done(state->mutex);
                    state->drives = std::move(drives);
                    state->running = false;
                    ++state->finished;
                }
                state->changed.notify_all();
            }).detach();
        } catch (const std::system_error &error) {
            // running is reset so a later call can try to start a thread again.
            m_state->running = false;
            qWarning().noquote() << "Drive listing: no thread:" << error.what();
            return std::nullopt;
        }
    }
    const auto ready = [this, wanted] { return m_state->cancelled || m_state->finished >= wanted; };
    if (waitMs < 0)
        m_state->changed.wait(lock, ready);
    else if (!m_state->changed.wait_for(lock, std::chrono::milliseconds(waitMs), ready))
        return std::nullopt;
    // Reached after cancel() too, where ready turns true without a new listing.
    if (m_state->finished < wanted)
        return std::nullopt;
    return m_state->drives;
}

} // namespace disk
