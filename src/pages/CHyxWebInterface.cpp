/*
 * Answers JSON GET and POST requests about the active sounder's survey settings and custom
 * projection, sent as UDP datagrams on the loopback address. A datagram goes from readPending to
 * handleDatagram, then to handleGet or handlePost, which validate it, apply it through CSurveyData
 * or build the settings object, and answer through reply and send. The sounder's name, type and
 * serial are copied by refreshActiveSounder; a settings POST is refused while the name is empty,
 * and any POST is refused without a page interface. The name stored by applySurveySettings decides
 * afterwards whether a survey-defined sentence goes to the own-input port.
 */
#include "pages/CHyxWebInterface.h"

#include "pages/CHtmlInterfForParam.h"
#include "pages/json/HyxJsonRequest.h"
#include "pages/survey/CSurveyPages.h"
#include "pages/survey/SurveyDriveCheck.h"
#include "protocol/DatagramSender.h"
#include "survey/CSurveyData.h"

#include <QDebug>
#include <QHostAddress>
#include <QHostInfo>
#include <QJsonArray>
#include <QNetworkDatagram>
#include <QUdpSocket>

namespace {

// 1 << 20 is 1048576 bytes, asked of the socket as its receive buffer once the bind succeeds.
constexpr int ReceiveBuffer = 1 << 20;

// Used both as the logged text and as the description of the refusing reply.
const QString NoCurrentSounder =
    QStringLiteral("No current echo sounder: survey settings are saved only for an active sounder");

} // namespace

CHyxWebInterface::CHyxWebInterface(QObject *parent)
    : QObject(parent)
    , m_survey(std::make_unique<CSurveyData>())
    , m_socket(new QUdpSocket(this))
{
    // Its replies go to 127.0.0.1 only, so a peer elsewhere could change the
    // survey settings (the data roots among them) without ever hearing back:
    // the local web server is the only peer, and the vessel network does not
    // reach this port.
    if (!m_socket->bind(QHostAddress::LocalHost, ListenPort)) {
        // After a failed bind, readyRead is never connected, so no request is ever read and
        // isListening stays false.
        qWarning().noquote() << QStringLiteral("CHyxWebInterface: cannot listen on port %1: %2")
                                    .arg(ListenPort)
                                    .arg(m_socket->errorString());
        return;
    }
    m_socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, ReceiveBuffer);
    connect(m_socket, &QUdpSocket::readyRead, this, &CHyxWebInterface::readPending);
}

// Without a socket, isListening is false and send always goes through the sender.
CHyxWebInterface::CHyxWebInterface(IDatagramSender &sender, const QString &surveyFile, QObject *parent)
    : QObject(parent)
    , m_survey(std::make_unique<CSurveyData>(surveyFile))
    , m_sender(&sender)
{
}

CHyxWebInterface::~CHyxWebInterface() = default;

bool CHyxWebInterface::isListening() const
{
    // This is true only for the socket constructor after a successful bind.
    return m_socket && m_socket->state() == QAbstractSocket::BoundState;
}

void CHyxWebInterface::refreshActiveSounder()
{
    // Without a page interface the copied name, type and serial keep their last values, which
    // start empty and 0.
    if (!m_page)
        return;
    m_sounderName = m_page->currentSounderName();
    const tagSEchosounderId id = m_page->currentSounder();
    m_soundertype = id.soundertype;
    m_serialnumber = id.serialnumber;
}

void CHyxWebInterface::readPending()
{
    // All waiting datagrams are drained on each readyRead and handled in arrival order.
    while (m_socket->hasPendingDatagrams())
        handleDatagram(m_socket->receiveDatagram().data());
}

void CHyxWebInterface::handleDatagram(const QByteArray &datagram)
{
    const std::optional<hyxjson::tagRequest> request = hyxjson::decodeRequest(datagram);
    if (!request) {
        qWarning().noquote() << "CHyxWebInterface::DecodeRequestMessage(): To few arguments.";
        return;
    }
    // The method is matched by substring and GET is tested first, so a method text containing both
    // is handled as a GET. A method containing neither gets no reply. A POST passes the whole
    // datagram on so that its JSON body can be parsed again.
    if (request->method.contains(QLatin1String("GET")))
        handleGet(request->id);
    else if (request->method.contains(QLatin1String("POST")))
        handlePost(request->id, datagram);
}

void CHyxWebInterface::handleGet(const QString &id)
{
    if (!id.contains(QLatin1String("survey_settings"))) {
        qWarning().noquote() << "CHyxWebInterface::handleGet(): Unrecognized request id";
        reply(QStringLiteral("GET"), id, false, QStringLiteral("Unrecognized request id: %1").arg(id), {});
        return;
    }
    // The settings are reloaded from the store for the current sounder name on every GET, so the
    // reply shows what is stored and not an earlier in-memory copy.
    m_survey->loadSounderSettings(m_sounderName);
    reply(QStringLiteral("GET"), id, true, QString(), buildSettingsObject());
}

void CHyxWebInterface::handlePost(const QString &id, const QByteArray &datagram)
{
    QString error;
    const std::optional<QJsonObject> object = hyxjson::postObject(datagram, error);
    if (!object) {
        qWarning().noquote() << "CHyxWebInterface::handlePost(): Error parsing json-string: " + error;
        reply(QStringLiteral("POST"), id, false, error, {});
        return;
    }
    // An id containing both words is treated as settings only, because projection is tested only
    // when settings is false.
    const bool settings = id.contains(QLatin1String("survey_settings"));
    const bool projection = !settings && id.contains(QLatin1String("custom_projection"));
    // Both recognised kinds need the page interface; this check runs before the id is refused as
    // unknown.
    if ((settings || projection) && !m_page) {
        qWarning().noquote() << "CHyxWebInterface::handleGet(): nullptr exeption";
        reply(QStringLiteral("GET"), id, false, QStringLiteral("nullptr exeption"), {});
        return;
    }
    if (!settings && !projection) {
        qWarning().noquote() << "CHyxWebInterface::handleGet(): Unrecognized request id";
        reply(QStringLiteral("GET"), id, false, QStringLiteral("Unrecognized request id: %1").arg(id), {});
        return;
    }
    // Survey settings are kept per sounder: before sentence 1 names one they
    // would land in a group without a name, and the CCU would hear of a
    // survey of sounder 0_0.
    if (settings && m_sounderName.isEmpty()) {
        qWarning().noquote() << "CHyxWebInterface::handlePost(): " + NoCurrentSounder;
        reply(QStringLiteral("GET"), id, false, NoCurrentSounder, *object);
        return;
    }

    // A value of the wrong type would be read as empty or false and stored
    // as if the page had meant it: such a POST changes nothing.
    QStringList unknown;
    // Each checker returns an empty text when every known key has the right type; names of unknown
    // keys are collected and only logged.
    error = settings ? hyxjson::checkSurveySettings(*object, unknown) : hyxjson::checkCustomProjection(*object, unknown);
    if (!unknown.isEmpty())
        qWarning().noquote() << "CHyxWebInterface::handlePost(): unknown keys ignored: " + unknown.join(QLatin1Char(','));
    // A survey name becomes a folder name.
    if (error.isEmpty() && settings && object->contains(QLatin1String("name")))
        error = CSurveyPages::surveyNameRefusal(object->value(QLatin1String("name")).toString());
    // Any check failure replies with the received object and applies nothing.
    if (!error.isEmpty()) {
        qWarning().noquote() << "CHyxWebInterface::handlePost(): " + error;
        reply(QStringLiteral("GET"), id, false, error, *object);
        return;
    }

    if (projection) {
        applyCustomProjection(*object);
        reply(QStringLiteral("GET"), id, true, QString(), *object);
        return;
    }
    // This is read before applying, because m_lastSurveyName is set to the name value, empty when
    // the key is missing, on every call.
    const bool named = object->contains(QLatin1String("name"));
    error = applySurveySettings(*object);
    // A refused root still leaves the other settings saved, so the reply echoes the object but
    // with success false and the root's refusal text.
    reply(QStringLiteral("GET"), id, error.isEmpty(), error, *object);
    // Only a POST that named a survey announces one: without a name the CCU
    // would be told of a survey called "".
    if (named && !m_lastSurveyName.isEmpty())
        send(CSurveyPages::surveyDefinedSentence(m_soundertype, m_serialnumber, m_lastSurveyName).toLatin1(),
             OwnInputPort);
}

// The sounder's stored settings are reloaded first, so that keys missing from the object keep
// their stored values when save writes them back. Only keys present in the object change anything.
QString CHyxWebInterface::applySurveySettings(const QJsonObject &object)
{
    CSurveyData &survey = *m_survey;
    survey.loadSounderSettings(m_sounderName);
    QString failure;
    const auto text = [&object](const char *key) { return object.value(QLatin1String(key)).toString(); };
    const auto has = [&object](const char *key) { return object.contains(QLatin1String(key)); };

    m_lastSurveyName = text("name");
    if (has("name"))
        survey.setCurrentSurvey(m_lastSurveyName);
    if (has("comment"))
        survey.setComment(text("comment"));
    if (has("projection"))
        survey.setProjection(text("projection"));
    if (has("appendvessel"))
        survey.setAppendName(object.value(QLatin1String("appendvessel")).toBool());
    // The common root is stored with a slash appended unconditionally, whereas the raw and grid
    // roots go through withTrailingSlash.
    if (has("commonroot"))
        survey.setCommonDataPath(text("commonroot") + QLatin1Char('/'));
    if (has("rawdatafilestruct"))
        survey.editRawdataLocationStructure(text("rawdatafilestruct"));
    // The drive map is read once per call and used for both root checks.
    const CDriveMap drives = CDriveMap::fromEnvironment();
    // The failure text of a refused root; empty when it is accepted.
    const auto refusal = [&drives](const QString &root) {
        switch (survey::checkDataRoot(drives, root)) {
        case survey::EDataRootCheck::Accepted:
            return QString();
        case survey::EDataRootCheck::LeavesDrive:
            return QStringLiteral("Data root leaves its drive: %1").arg(root);
        case survey::EDataRootCheck::DriveNotAllowed:
            break;
        }
        // Reached for DriveNotAllowed and for any check result not listed in the switch.
        return QStringLiteral("Removable disk are not allowed to be used");
    };
    if (has("rawroot")) {
        const QString refused = refusal(text("rawroot"));
        if (refused.isEmpty())
            survey.setRawDataRoot(survey::withTrailingSlash(text("rawroot")));
        else
            failure = refused;
    }
    // If both roots are refused, the grid root's text replaces the raw root's, so only the last
    // refusal is reported.
    if (has("gridroot")) {
        const QString refused = refusal(text("gridroot"));
        if (refused.isEmpty())
            survey.setGridDataRoot(survey::withTrailingSlash(text("gridroot")));
        else
            failure = refused;
    }
    // Saving and installing the projection file always happen, even when a root was refused.
    survey.save();
    survey.installProjectionFile();
    return failure;
}

void CHyxWebInterface::applyCustomProjection(const QJsonObject &object)
{
    CSurveyData &survey = *m_survey;
    if (object.contains(QLatin1String("utmzone"))) {
        const double zone = object.value(QLatin1String("utmzone")).toDouble();
        // Only whole UTM zones make a UTM file.
        const bool valid = zone >= 0 && zone <= 60 && zone == int(zone);
        if (!valid)
            qWarning().noquote() << QStringLiteral("Projection zone ignored, not a UTM zone: %1").arg(zone);
        survey.setProjectionZone(valid ? int(zone) : 0);
    }
    if (object.contains(QLatin1String("utmsouth")))
        survey.setProjectionSouth(object.value(QLatin1String("utmsouth")).toBool());
    if (object.contains(QLatin1String("userdef")))
        survey.setUserProjection(object.value(QLatin1String("userdef")).toBool());
    if (object.contains(QLatin1String("userdefstring")))
        survey.setUserProjectionText(object.value(QLatin1String("userdefstring")).toString());
    if (object.contains(QLatin1String("projname")))
        survey.setUserProjectionSaveName(object.value(QLatin1String("projname")).toString());
    // The setup is written from the stored values, so keys missing from the object keep their
    // earlier values in the file.
    survey.writeProjectionSetup(survey.projectionZone(), survey.projectionSouth(), survey.userProjection(),
                                survey.userProjectionText(), survey.userProjectionSaveName());
}

// Reads the in-memory survey data as it stands; handleGet reloads it just before calling this.
QJsonObject CHyxWebInterface::buildSettingsObject()
{
    CSurveyData &survey = *m_survey;
    QJsonObject settings;
    settings.insert(QStringLiteral("name"), survey.getCurrentSurvey());
    settings.insert(QStringLiteral("comment"), survey.getComment());
    settings.insert(QStringLiteral("rawroot"), survey.getRawDataRoot());
    settings.insert(QStringLiteral("gridroot"), survey.getGridDataRoot());
    settings.insert(QStringLiteral("commonroot"), survey.getCommonDataPath());
    settings.insert(QStringLiteral("rawdatafilestruct"), survey.getRawdataLocationStructure());
    settings.insert(QStringLiteral("vesselname"), survey.getVesselName());
    settings.insert(QStringLiteral("appendvessel"), survey.getAppendName());
    settings.insert(QStringLiteral("cells"), survey.getNumGridCells());
    // This is the copied name, which may be empty when no sounder has been reported yet.
    settings.insert(QStringLiteral("currentsounder"), m_sounderName);
    settings.insert(QStringLiteral("projection"), survey.getProjection());
    settings.insert(QStringLiteral("projections"), QJsonArray::fromStringList(survey.listProjections()));
    return settings;
}

void CHyxWebInterface::reply(const QString &method, const QString &id, bool success, const QString &description,
                             const QJsonObject &object)
{
    // Every reply, whatever the outcome, goes to ReplyPort on the loopback address.
    send(hyxjson::replySentence(method, id, success, description, object), ReplyPort);
}

void CHyxWebInterface::send(const QByteArray &bytes, quint16 port)
{
    // An injected sender takes precedence over the socket, so the test constructor never touches a
    // socket.
    if (m_sender) {
        m_sender->sendDatagram(std::string_view(bytes.constData(), std::size_t(bytes.size())), "127.0.0.1", port);
        return;
    }
    if (m_socket)
        m_socket->writeDatagram(bytes, QHostAddress::LocalHost, port);
}
