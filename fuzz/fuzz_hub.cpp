// The hub as a whole: datagrams into processTheDatagram with recording
// collaborators around it, every trace category on.
#include "FuzzSupport.h"

#include "app/CDatagramHub.h"
#include "app/FakeDistStore.h"
#include "app/FakePage.h"
#include "logging/CFxLogTrace.h"
#include "remote/CHYXProxy.h"
#include "support/ManualClock.h"
#include "support/RecordingSender.h"

#include <QFile>
#include <QHostAddress>

#include <memory>
#include <string>
#include <vector>


namespace {

// Several datagrams in one input are separated by this; a list of processing
// units followed by a changed one needs two.
constexpr std::string_view kSeparator = "\xff\xff\xff\xff";

bool startsWith(const std::string &text, std::string_view prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    quietLogging();
    static CFxLogTrace trace("trace.txt", 0xff, 1000000);
    trace.setEnabled(true);
    setTraceLog(&trace);

    std::vector<std::string> datagrams;
    std::string_view rest = fuzzBytes(data, size);
    for (;;) {
        const std::size_t cut = rest.find(kSeparator);
        datagrams.emplace_back(rest.substr(0, cut));
        if (cut == std::string_view::npos)
            break;
        rest.remove_prefix(cut + kSeparator.size());
    }

    RecordingSender sender;
    FakePage page;
    ManualClock clock;
    FakeDistStore store;
    tagDatagramDistEntry row;
    row.conf_id = 1;
    row.soundertype = 2040;
    row.serialnumber = 12;
    row.datagram = QStringLiteral("MND");
    row.ip = QStringLiteral("127.0.0.1");
    row.port = 4000;
    store.rows = {row};
    CDatagramHub hub(sender, page, clock, &store, CHYXProxy::instance(0));
    const CDatagramHub::tagEndpoints endpoints;
    hub.setEndpoints(endpoints);
    hub.setDatabaseAvailable(true);
    hub.setDebugMask(0xff);
    hub.setGuiIniPath(scratchFile("hub.ini"));
    page.addresses = QStringList{QStringLiteral("10.0.0.7"), QString()};

    const QHostAddress from(QStringLiteral("127.0.0.1"));
    for (const std::string &datagram : datagrams) {
        const std::size_t sentBefore = sender.sent().size();
        hub.processTheDatagram(QByteArray(datagram.data(), static_cast<int>(datagram.size())), from);
        clock.advance(250);
        FUZZ_CHECK(hub.unchangedListCounter() >= 0 && hub.unchangedListCounter() <= 10);
        for (std::size_t i = sentBefore; i < sender.sent().size(); ++i) {
            const RecordingSender::Sent &sent = sender.sent()[i];
            // A relay passes the datagram on unchanged; what the hub writes
            // itself is one of its own sentences.
            if (sent.port == endpoints.ccuPort)
                FUZZ_CHECK(sent.bytes == datagram);
            else if (sent.port == 5055)
                FUZZ_CHECK(startsWith(sent.bytes, "$ORHYX,207,"));
            else if (sent.port == endpoints.selfPort)
                FUZZ_CHECK(startsWith(sent.bytes, "$ORHYX,39,"));
            else
                FUZZ_CHECK(sent.host == "127.0.0.1" && startsWith(sent.bytes, "$ORHYX,"));
        }
    }
    setTraceLog(nullptr);
    QFile::remove(scratchFile("hub.ini"));
    return 0;
}
