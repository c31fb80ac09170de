/*
 * Translates between the browser's settings messages and requests on the executive's settings
 * port, and turns its 401 replies into HTML for the page. A "settings" message becomes sentence 1
 * plus a GET. A "save" message is checked key by key and re-encoded as a POST. A GET's reply is
 * rendered as a form whose data-key attributes name the same keys the save check accepts, and any
 * other reply becomes a line of text.
 */
#include "corvane-sim/SimSettings.h"

#include "corvane-sim/SimHtml.h"

#include "platform/JsonReader.h"
#include "protocol/Sentence.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <vector>

namespace sim {

namespace {

constexpr const char *SettingsId = "survey_settings";

// The keys a POST of the survey settings changes, as the form shows them.
struct tagSettingsField
{
    const char *key;
    const char *label;
};
// This table drives both the form's text inputs and isTextKey, so a key added here is shown and
// also accepted in a save.
const tagSettingsField kTextFields[] = {
    {"name", "Survey"},
    {"comment", "Comment"},
    {"rawroot", "Raw data root"},
    {"gridroot", "Grid data root"},
    {"commonroot", "Background data path"},
    {"rawdatafilestruct", "Raw data folder structure"},
};
constexpr const char *ProjectionKey = "projection";
constexpr const char *AppendVesselKey = "appendvessel";

bool isTextKey(const QString &key)
{
    for (const tagSettingsField &field : kTextFields)
        if (key == QLatin1String(field.key))
            return true;
    // The projection is a text key but stays out of kTextFields because the form shows it as a
    // select rather than an input.
    return key == QLatin1String(ProjectionKey);
}

std::string html(const QString &text)
{
    return htmlUtf8Text(text.toUtf8().toStdString());
}

std::string attribute(const char *name, const QString &value)
{
    // Only the value is escaped; the name is inserted as given, so callers pass literal attribute
    // names.
    return std::string(" ") + name + "=\"" + html(value) + "\"";
}

std::string formHtml(const QJsonObject &settings)
{
    std::string out = "<form class=\"settings\"><p class=\"title\">Survey settings of "
        + html(settings.value("currentsounder").toString()) + "</p>";
    for (const tagSettingsField &field : kTextFields)
        out += "<label>" + std::string(field.label) + " <input type=\"text\"" + attribute("data-key", field.key)
            + attribute("value", settings.value(field.key).toString()) + "></label>";

    // The projection in use stays choosable even when the list lacks it.
    const QString projection = settings.value(ProjectionKey).toString();
    QStringList projections;
    for (const QJsonValue &name : settings.value("projections").toArray())
        projections.push_back(name.toString());
    // With projection "UTM32" and a list of ["UTM31"], the options become ["UTM32", "UTM31"] with
    // UTM32 selected; a missing projection adds an empty option at the top.
    if (!projections.contains(projection))
        projections.prepend(projection);
    out += "<label>Projection <select" + attribute("data-key", ProjectionKey) + ">";
    for (const QString &name : projections)
        out += "<option" + attribute("value", name) + (name == projection ? " selected" : "") + ">" + html(name)
            + "</option>";
    out += "</select></label>";

    out += "<label><input type=\"checkbox\"" + attribute("data-key", AppendVesselKey)
        + (settings.value(AppendVesselKey).toBool() ? " checked" : "") + "> Vessel name in the file names</label>";
    // A missing "cells" value reads as 0, giving "0 grid cells".
    out += "<p class=\"info\">Vessel " + html(settings.value("vesselname").toString()) + ", "
        + html(QString::number(settings.value("cells").toDouble())) + " grid cells</p>";
    return out + "<button type=\"submit\">Save</button><button type=\"button\" class=\"close\">Close</button></form>";
}

} // namespace

std::string settingsRequest(std::string_view method, std::string_view id, std::string_view json)
{
    // Unlike the sentence 1 built below, no "\n\r" is appended: ("GET", "survey_settings") gives
    // "$ORHYX,0,GET,survey_settings".
    std::string request = "$ORHYX,0," + std::string(method) + "," + std::string(id);
    if (!json.empty())
        request += "," + std::string(json);
    return request;
}

std::string surveySettingsGet()
{
    return settingsRequest("GET", SettingsId);
}

std::optional<tagSettingsRequest> browserSettingsRequest(std::string_view message)
{
    const std::vector<std::string_view> fields = browserMessageFields(message);
    // Fields "settings", "2040", "1187" give "$ORHYX,1,2040_1187\n\r" first, then the GET, so the
    // executive switches sounder before it answers.
    if (fields[0] == "settings") {
        if (fields.size() != 3 || !isSounderNumber(fields[1]) || !isSounderNumber(fields[2]))
            return std::nullopt;
        return tagSettingsRequest {
            "$ORHYX,1," + std::string(fields[1]) + "_" + std::string(fields[2]) + "\n\r", surveySettingsGet()};
    }
    constexpr std::string_view Save = "save\t";
    // A save is "save" and a tab followed by the JSON object; anything else is not a settings
    // action.
    if (message.substr(0, Save.size()) != Save)
        return std::nullopt;
    const std::string_view body = message.substr(Save.size());
    const QJsonDocument document
        = platform::readJsonDocument(QByteArray(body.data(), static_cast<int>(body.size())));
    if (!document.isObject())
        return std::nullopt;
    QJsonObject settings = document.object();
    // Any unknown key, or a known key of the wrong type, rejects the whole save instead of being
    // dropped; only "appendvessel" may be a boolean.
    for (auto it = settings.constBegin(); it != settings.constEnd(); ++it) {
        const bool known = it.key() == QLatin1String(AppendVesselKey) ? it.value().isBool()
                                                                       : isTextKey(it.key()) && it.value().isString();
        if (!known)
            return std::nullopt;
    }
    // The executive sends the name it was given to the CCU as the survey
    // begun: without one, the CCU would hear of a survey without a name.
    if (settings.value("name").toString().trimmed().isEmpty())
        return std::nullopt;
    // "/data/bg//" becomes "/data/bg"; every trailing slash is removed, not only the last.
    if (settings.contains("commonroot")) {
        QString root = settings.value("commonroot").toString();
        while (root.endsWith(QLatin1Char('/')))
            root.chop(1);
        settings.insert("commonroot", root);
    }
    const QByteArray json = QJsonDocument(settings).toJson(QJsonDocument::Compact);
    // The empty sentence means a save sends nothing to the input port, only the POST.
    return tagSettingsRequest {std::string(), settingsRequest("POST", SettingsId, json.toStdString())};
}

bool isSettingsSave(std::string_view request)
{
    // Field 2, after the talker and the sentence id.
    std::size_t start = 0;
    // Steps past two commas: in "$ORHYX,0,POST,survey_settings,{...}" start lands on "POST,",
    // giving true; "GET,..." or fewer than two commas give false.
    for (int field = 0; field < 2; ++field) {
        start = request.find(',', start);
        if (start == std::string_view::npos)
            return false;
        ++start;
    }
    return request.substr(start, 5) == "POST,";
}

std::optional<tagSettingsReply> settingsReply(std::string_view datagram)
{
    if (protocol::sentenceId(datagram) != 401)
        return std::nullopt;
    // The JSON is taken from the first '{' to the end of the datagram.
    const std::size_t start = datagram.find('{');
    if (start == std::string_view::npos)
        return std::nullopt;
    const std::string_view text = datagram.substr(start);
    const QJsonDocument document
        = platform::readJsonDocument(QByteArray(text.data(), static_cast<int>(text.size())));
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject reply = document.object();
    // The first element of "respons"; a missing array or element yields an empty object, which has
    // no "projections".
    const QJsonObject object = reply.value("respons").toArray().at(0).toObject();
    // Status is compared as the string "200": a success carrying "projections" is a GET's
    // document, any other success is a saved change, and any other status reports the escaped
    // "description".
    if (reply.value("status").toString() == QLatin1String("200") && object.contains("projections"))
        return tagSettingsReply {true, formHtml(object)};
    if (reply.value("status").toString() == QLatin1String("200"))
        return tagSettingsReply {false, "survey settings saved"};
    return tagSettingsReply {false, "survey settings not saved: " + html(reply.value("description").toString())};
}

} // namespace sim
