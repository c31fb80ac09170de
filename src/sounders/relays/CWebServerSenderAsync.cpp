/*
 * Sends UDP datagrams from a background thread, so callers do not wait on the socket. The
 * constructor opens one IPv4 socket and starts a thread running the io_context, which a work guard
 * keeps alive. sendDatagram copies the bytes and posts an asynchronous send; a pending counter
 * caps the backlog. Failures are counted on the thread and reported by the next sendDatagram call.
 * The destructor drops the guard, posts the close behind the queued sends and joins the thread.
 */
#include "sounders/relays/CWebServerSenderAsync.h"

#include <QDebug>
#include <QString>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/post.hpp>

#include <atomic>
#include <thread>

namespace asio = boost::asio;
using asio::ip::udp;

struct CAsyncUdpSender::Impl
{
    asio::io_context io;
    // Without the guard, io.run() would return at once with no work queued, and the thread would
    // end before the first send.
    asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
    udp::socket socket{io};
    std::atomic<int> pending{0};
    // Failures seen on the send thread; reported from the caller's thread,
    // where the program's message handlers run.
    std::atomic<int> failed{0};
    std::thread thread;
};

CAsyncUdpSender::CAsyncUdpSender()
    : m_impl(std::make_unique<Impl>())
{
    boost::system::error_code ec;
    m_impl->socket.open(udp::v4(), ec);
    if (ec)
        qWarning().noquote() << "UDP sender: socket could not be opened:" << QString::fromStdString(ec.message());
    Impl *impl = m_impl.get();
    // The thread gets a raw pointer; Impl outlives it because the destructor joins before m_impl
    // is destroyed.
    m_impl->thread = std::thread([impl] { impl->io.run(); });
}

CAsyncUdpSender::~CAsyncUdpSender()
{
    Impl *impl = m_impl.get();
    impl->work.reset();
    // Posted after every send handed over: those have been tried by now, and
    // closing cancels only what the socket could not take.
    asio::post(impl->io, [impl] {
        boost::system::error_code ignored;
        impl->socket.close(ignored);
    });
    if (impl->thread.joinable())
        impl->thread.join();
}

void CAsyncUdpSender::sendDatagram(std::string_view bytes, const std::string &host, std::uint16_t port)
{
    // exchange(0) reads and resets the count in one step, so each failure is reported once.
    if (const int failed = m_impl->failed.exchange(0))
        qWarning().noquote() << "UDP sender:" << failed << "datagram(s) could not be sent";

    boost::system::error_code ec;
    // make_address parses numeric addresses only; no name lookup is done.
    const asio::ip::address address = asio::ip::make_address(host, ec);
    if (ec) {
        qWarning().noquote() << "UDP sender: not a numeric address:" << QString::fromStdString(host);
        return;
    }
    // fetch_add returns the old count, so with MaxPending N the (N+1)th outstanding datagram is
    // refused and its increment undone.
    if (m_impl->pending.fetch_add(1) >= MaxPending) {
        m_impl->pending.fetch_sub(1);
        qWarning().noquote() << "UDP sender: backlog full, datagram to" << QString::fromStdString(host) << port
                             << "dropped";
        return;
    }

    const udp::endpoint endpoint(address, port);
    // Both handlers share this copy, because the caller's view may be gone before the send
    // completes.
    auto data = std::make_shared<std::string>(bytes);
    // The thread is joined before Impl goes, so handlers may hold it plainly.
    Impl *impl = m_impl.get();
    asio::post(impl->io, [impl, data, endpoint] {
        impl->socket.async_send_to(asio::buffer(*data), endpoint,
                                   [impl, data](const boost::system::error_code &error, std::size_t) {
                                       impl->pending.fetch_sub(1);
                                       // Aborted sends, as from the close at destruction, are not
                                       // counted as failures.
                                       if (error && error != asio::error::operation_aborted)
                                           impl->failed.fetch_add(1);
                                   });
    });
}
