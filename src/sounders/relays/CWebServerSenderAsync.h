#pragma once

#include "protocol/DatagramSender.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// A UDP sender whose sends never hold up the caller: one socket for the life
// of the object, its sends completed on a thread of its own. Datagrams leave
// in the order they were handed over.
//
// Hosts are numeric addresses; a name is refused (logged), so no send ever
// waits for a name lookup.
class CAsyncUdpSender : public IDatagramSender
{
public:
    // Datagrams handed over and not yet sent; more are dropped (logged) so a
    // stalled socket cannot hold an unbounded backlog.
    static constexpr int MaxPending = 1024;

    CAsyncUdpSender();
    // Sends what was handed over and can still go, then stops the thread.
    ~CAsyncUdpSender() override;

    CAsyncUdpSender(const CAsyncUdpSender &) = delete;
    CAsyncUdpSender &operator=(const CAsyncUdpSender &) = delete;

    void sendDatagram(std::string_view bytes, const std::string &host, std::uint16_t port) override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
