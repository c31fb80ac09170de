// The JSON settings interface's requests (port 4827): the method (field 2)
// and id (field 3) of any datagram, the JSON object a POST carries, the type
// check of its keys, and the reply, which never exceeds one datagram whatever
// id it echoes.
#include "FuzzSupport.h"

#include "pages/json/HyxJsonRequest.h"

#include <QJsonObject>
#include <QStringList>

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    quietLogging();
    const QByteArray datagram(reinterpret_cast<const char *>(data), int(size));

    const std::optional<hyxjson::tagRequest> request = hyxjson::decodeRequest(datagram);
    FUZZ_CHECK(request.has_value() == (datagram.count(',') >= 3));
    // Counted as every sentence is: field 0 the talker, field 1 the sentence
    // id, then the method.
    FUZZ_CHECK(!request || request->method == QString::fromUtf8(datagram.split(',').at(2)));

    QString error;
    const std::optional<QJsonObject> object = hyxjson::postObject(datagram, error);
    FUZZ_CHECK(object.has_value() == error.isEmpty());
    FUZZ_CHECK(!object || datagram.contains('{'));

    const QJsonObject checked = object.value_or(QJsonObject());
    for (const auto check : {hyxjson::checkSurveySettings, hyxjson::checkCustomProjection}) {
        QStringList unknown;
        check(checked, unknown);
        for (const QString &key : unknown)
            FUZZ_CHECK(checked.contains(key));
    }

    const QString id = request ? request->id : QString::fromUtf8(datagram);
    for (const bool success : {true, false}) {
        const QByteArray reply = hyxjson::replySentence(QStringLiteral("GET"), id, success, error, checked);
        FUZZ_CHECK(reply.size() <= hyxjson::DatagramMax);
        FUZZ_CHECK(reply.startsWith("$ORHYX,401,GET,"));
    }
    return 0;
}
