/*
 * Turns "host:port" text into a numeric IPv4 address and port. resolveReportAddress splits and
 * checks the text, and numericHost resolves the host, keeping each successful look-up in a
 * process-wide map guarded by a mutex; failures are not stored, so they are looked up again next
 * time.
 */
#include "disk/ReportAddress.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

#include <map>
#include <mutex>

namespace disk {

namespace {

std::mutex resolvedMutex;
std::map<std::string, std::string> resolved; // name -> numeric IPv4 address

// The numeric address of host; absent when the name service gives none.
std::optional<std::string> numericHost(const std::string &host)
{
    boost::system::error_code ec;
    const boost::asio::ip::address numeric = boost::asio::ip::make_address(host, ec);
    // A numeric text is returned as given when it is IPv4; an IPv6 literal gives none and is not
    // looked up.
    if (!ec)
        return numeric.is_v4() ? std::optional<std::string>(host) : std::nullopt;
    {
        std::lock_guard<std::mutex> lock(resolvedMutex);
        const auto known = resolved.find(host);
        if (known != resolved.end())
            return known->second;
    }
    // Looked up without the lock: another thread's look-up need not wait for this one.
    boost::asio::io_context io;
    boost::asio::ip::udp::resolver resolver(io);
    const auto results = resolver.resolve(boost::asio::ip::udp::v4(), host, std::string(), ec);
    if (ec || results.empty())
        return std::nullopt;
    const std::string address = results.begin()->endpoint().address().to_string();
    std::lock_guard<std::mutex> lock(resolvedMutex);
    // emplace keeps an entry another thread stored meanwhile; this call still returns its own
    // result.
    resolved.emplace(host, address);
    return address;
}

} // namespace

std::optional<tagReportTarget> resolveReportAddress(const QString &address, std::uint16_t port, QString *why)
{
    const auto fail = [why](const QString &reason) {
        if (why)
            *why = reason;
        return std::optional<tagReportTarget>();
    };
    // The last ":" splits, so "ship:5000" gives host "ship" and port 5000; with no given port,
    // text without a colon is refused, as is a port of 0 or above 65535.
    const int colon = address.lastIndexOf(QLatin1Char(':'));
    QString host = colon < 0 ? address : address.left(colon);
    if (port == 0) {
        bool ok = false;
        const uint number = colon < 0 ? 0 : address.mid(colon + 1).toUInt(&ok);
        if (!ok || number == 0 || number > 65535)
            return fail(QStringLiteral("not host:port: ") + address);
        port = std::uint16_t(number);
    }
    host = host.trimmed();
    if (host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        host = QStringLiteral("127.0.0.1");
    const std::optional<std::string> numeric = numericHost(host.toStdString());
    if (!numeric)
        return fail(QStringLiteral("the host cannot be resolved: ") + host);
    return tagReportTarget{*numeric, port};
}

} // namespace disk
