// The edge connector's texts: a request body unwrapped as the simulated
// service does (JSON, Base64, CBOR, Base64), the service's endpoint in its
// settings file, and the edge type and topic of an upload's name.
#include "FuzzSupport.h"

#include "remote/EdgeMessage.h"
#include "remote/EdgeSettings.h"
#include "remote/EdgeTypes.h"

#include <QByteArray>
#include <QString>

namespace {

void checkBody(const QByteArray &bytes)
{
    const auto upload = remote::decodeEdgeRequestBody(bytes);
    if (!upload)
        return;
    // What was read, wrapped again by the uploader, reads back the same.
    const QByteArray again = remote::edgeRequestBody(
        remote::makeHyxData(upload->messageType, upload->vesselId, upload->payload), upload->topic);
    const auto second = remote::decodeEdgeRequestBody(again);
    FUZZ_CHECK(second.has_value());
    FUZZ_CHECK(second->payload == upload->payload);
    FUZZ_CHECK(second->vesselId == upload->vesselId);
    FUZZ_CHECK(second->topic == upload->topic);
    FUZZ_CHECK(second->metaData.isEmpty());
}

void checkEndpoint(const QByteArray &bytes)
{
    QString reason;
    const auto endpoint = remote::parseEdgeEndpoint(bytes, &reason);
    FUZZ_CHECK(endpoint.has_value() == reason.isEmpty());
    if (endpoint) {
        FUZZ_CHECK(!endpoint->host.trimmed().isEmpty());
        FUZZ_CHECK(endpoint->port >= 1);
    }
}

void checkName(const QByteArray &bytes)
{
    const QString name = QString::fromUtf8(bytes);
    QString sounder;
    const int type = remote::edgeTypeOf(name, &sounder);
    FUZZ_CHECK(type >= 0 && type <= 28);
    // A name read as a pattern is that pattern with its sounder.
    if (!sounder.isEmpty())
        FUZZ_CHECK(remote::fileNameFor(type, sounder) == name);
    (void)remote::topicFor(name, QStringLiteral("V1"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    quietLogging();
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    checkBody(bytes);
    checkEndpoint(bytes);
    if (size < 4096)
        checkName(bytes);
    return 0;
}
