#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// The texts of the JSON settings interface: its request datagrams, the JSON
// object a POST carries, and the replies. Functions over bytes only.
namespace hyxjson {

// Largest payload of one UDP datagram over IPv4.
constexpr int DatagramMax = 65507;

// Field 2 (method) and field 3 (request id, blanks and line ends cut) of a
// request such as "$ORHYX,0,GET,survey_settings"; absent with fewer than four
// comma-separated fields.
struct tagRequest
{
    QString method;
    QString id;
};
std::optional<tagRequest> decodeRequest(const QByteArray &datagram);

// The JSON object from the first '{' of the datagram. Absent with error set
// when there is none, it is no object, cut short, repeats a key or has a key
// holding a NUL character.
std::optional<QJsonObject> postObject(const QByteArray &datagram, QString &error);

// The keys of a survey settings POST and of a custom projection POST, with
// the JSON type each must have. Empty when every known key present has its
// type; else the first offending key's description. Unknown keys are listed
// in unknown and are not an error.
QString checkSurveySettings(const QJsonObject &object, QStringList &unknown);
QString checkCustomProjection(const QJsonObject &object, QStringList &unknown);

// The response document, indented, keys in alphabetical order: status "200"
// or "500", description, and respons holding the object.
QByteArray responseDocument(bool success, const QString &description, const QJsonObject &object);

// "$ORHYX,401,<method>,<id>,<document>", no line end. When that would not fit
// one datagram, the reply says so instead as a failure document without the
// object; an id too long for even that is cut.
QByteArray replySentence(const QString &method, const QString &id, bool success, const QString &description,
                         const QJsonObject &object);

} // namespace hyxjson
