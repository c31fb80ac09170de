#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// Where the disk reports and notices go: "host:port" from the token
// DISK_STATUS_REPORT_ADDR, its host resolved to a numeric address, because
// the senders take numeric addresses only.
namespace disk {

struct tagReportTarget
{
    std::string host; // numeric
    std::uint16_t port = 0;

    bool operator==(const tagReportTarget &o) const { return host == o.host && port == o.port; }
};

// The target of "host:port" (port given: the text after the ":" is not
// needed). "localhost" and an empty host are the loopback. A name is looked
// up once per process; a name that cannot be looked up is tried again at
// the next call. Absent, with *why, when the text is not host:port or the
// name gives no IPv4 address. The look-up may wait for the name service:
// never call it while holding a lock another thread waits for.
std::optional<tagReportTarget> resolveReportAddress(const QString &address, std::uint16_t port = 0,
                                                    QString *why = nullptr);

} // namespace disk
