/*
 * Turns the survey page requests and their NEWVAL records into reply element lists and changes to
 * the survey data. Each Newval handler hands its record to runBatch, which runs one token handler
 * over that record and over each following queued record of the same request, command and page,
 * then sends one reply built from their page texts. The token handlers change CSurveyData, keep
 * the typed new survey name and comment between records, or move the browse directory. Starting or
 * continuing a survey first reloads the current sounder's settings group, saves, and then sends
 * sentence 5 to the executive's own input.
 */
#include "pages/survey/CSurveyPages.h"

#include "pages/CommandQueue.h"
#include "pages/survey/SurveyDriveCheck.h"
#include "pages/survey/SurveyPageElements.h"
#include "protocol/PageElements.h"
#include "survey/CSurveyData.h"
#include "survey/SurveyNames.h"

#include <QCoreApplication>
#include <QDebug>

#include <algorithm>
#include <utility>

namespace {

// Page text is 8-bit Latin-1 from the request to the reply: a name typed
// with "ø" is stored, announced and shown with it.
QString textOf(const std::string &text)
{
    return QString::fromLatin1(text.data(), int(text.size()));
}

// The leading-digits conversion of a page value: "12abc" is 12, "abc" 0.
long leadingNumber(const QString &text)
{
    // An optional sign is read, then digits, stopping at 12 characters with the sign counted; "
    // 12abc" gives "12", which is 12, while "abc" or a lone "-" gives a failed conversion and so
    // 0.
    const QString trimmed = text.trimmed();
    int end = 0;
    if (end < trimmed.size() && (trimmed.at(end) == QLatin1Char('-') || trimmed.at(end) == QLatin1Char('+')))
        ++end;
    while (end < trimmed.size() && trimmed.at(end).isDigit() && end < 12)
        ++end;
    bool ok = false;
    const long value = trimmed.left(end).toLong(&ok);
    return ok ? value : 0;
}

// A survey name goes into sentence 5 as typed; a line end or another control
// character inside it would cut the sentence short at the CCU.
QString withoutControls(const QString &name)
{
    // Only code points below 0x20 and DEL are dropped; Latin-1 letters above 0x7f, such as "ø",
    // stay.
    QString out;
    for (QChar c : name)
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f)
            out += c;
    return out;
}

} // namespace

CSurveyPages::CSurveyPages(tagSurveyPageLinks links)
    : m_links(std::move(links))
    , m_browse(m_links.drives)
{
}

QString CSurveyPages::surveyNameRefusal(const QString &name)
{
    // The length limit applies after control characters are removed and the ends are trimmed, so
    // "\n  " is refused as empty and a 130-character name is refused as too long.
    const QString trimmed = withoutControls(name).trimmed();
    if (!trimmed.isEmpty() && trimmed.size() <= SurveyNameMax)
        return QString();
    return QStringLiteral("Survey name refused: empty or longer than %1 characters").arg(SurveyNameMax);
}

QString CSurveyPages::projectionNameRefusal(const QString &name)
{
    // Any "..", even inside "a..b", counts as a path, and so does any control character, because
    // withoutControls then changes the name.
    const bool path = name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QLatin1String("..")) || withoutControls(name) != name;
    if (!name.trimmed().isEmpty() && !path)
        return QString();
    return QStringLiteral("Projection name refused: empty, or not a plain file name: %1").arg(name);
}

void CSurveyPages::setNewSurveyProjection(const QString &projection)
{
    // A refused name changes neither the survey data nor the suite's token.
    const QString refusal = projectionNameRefusal(projection);
    if (!refusal.isEmpty()) {
        qWarning().noquote() << refusal;
        return;
    }
    // A new survey takes its projection from the current sounder's group when
    // it is started; without a current sounder there is no group to set.
    if (!m_links.currentSounderName().isEmpty()) {
        // The group is loaded before setProjection so the projection is set on the current
        // sounder's settings.
        loadCurrentGroup();
        m_links.survey->setProjection(projection);
    } else {
        qWarning().noquote() << "Projection for new surveys: no current echo sounder, only the token is set";
    }
    // The token is passed on whether or not a current sounder exists.
    if (m_links.projectionToken)
        m_links.projectionToken(projection);
}

QString CSurveyPages::surveyDefinedSentence(int soundertype, int serialnumber, const QString &name)
{
    // For example, type 3, serial 1207 and name "Bay" give "$ORHYX,5,3_1207:Bay" followed by
    // "\n\r" in that order.
    return QStringLiteral("$ORHYX,5,%1_%2:%3\n\r").arg(soundertype).arg(serialnumber).arg(withoutControls(name));
}

void CSurveyPages::loadCurrentGroup()
{
    m_links.survey->loadSounderSettings(m_links.currentSounderName());
    // After this, buildSurveyPage stops loading on its own; starting or continuing a survey still
    // reloads the group each time.
    m_loaded = true;
}

QString CSurveyPages::buildSurveyPage()
{
    if (!m_loaded)
        loadCurrentGroup();
    return surveypage::surveyPage(*m_links.survey, m_links.description("HS_EXIST_SURVEY_NAME"));
}

QString CSurveyPages::buildSurveyTemplatePage()
{
    return surveypage::templatePage(*m_links.survey);
}

void CSurveyPages::RequestNewSurvey(const tagCmdSpec &command)
{
    // The survey page is followed by an empty new-name text element, so the operator starts with a
    // blank name.
    m_links.reply(command, buildSurveyPage()
                               + surveypage::textElement(QStringLiteral("SURVEY_NEW_SURVEY_NAME"),
                                                         QStringLiteral("New Survey name"), QString()));
}

void CSurveyPages::RequestSurveyTemplate(const tagCmdSpec &command)
{
    m_links.reply(command, buildSurveyTemplatePage());
}

void CSurveyPages::NewvalNewSurvey(const tagCmdSpec &command)
{
    runBatch(command, &CSurveyPages::newSurveyToken);
}

void CSurveyPages::NewvalSurveyTemplate(const tagCmdSpec &command)
{
    runBatch(command, &CSurveyPages::templateToken);
}

void CSurveyPages::NewvalSelectDirPage(const tagCmdSpec &command)
{
    runBatch(command, &CSurveyPages::directoryToken);
}

void CSurveyPages::runBatch(const tagCmdSpec &first, TokenHandler handler)
{
    // Each token adds its page text, so a long batch repeats the page once per
    // token. Once they would no longer fit one datagram, the page as the last
    // token left it answers alone: it already shows what every token changed.
    const std::size_t room = protocol::PageReplyMax
        - std::min(protocol::PageReplyMax, protocol::pageReplySize(first.requestId, first.pageDescriptor,
                                                                   first.sounderType, first.sounderSerial, {}));
    // The first record is handled before the loop; its text starts both the collected body and the
    // latest page.
    QString body = (this->*handler)(first);
    QString latest = body;
    bool tooLong = false;
    // Records of another page would be read with this page's tokens and lost:
    // they stay in the queue for their own handler.
    CCommandQueue &queue = *m_links.queue;
    // front() is read again after each take, and the loop stops at the first record from another
    // request, command or page.
    for (const tagCmdSpec *next = queue.front(); next && next->requestId == first.requestId
         && next->command == first.command && next->pageDescriptor == first.pageDescriptor;
         next = queue.front()) {
        const QString text = (this->*handler)(*queue.takeFront());
        // Tokens that only change state return empty text, which neither replaces the latest page
        // nor uses room.
        if (text.isEmpty())
            continue;
        latest = text;
        // Once set, tooLong stays set, so later texts are not appended; with room for 1000
        // characters, a body of 800 followed by a text of 300 clears the body.
        tooLong = tooLong || std::size_t(body.size()) + std::size_t(text.size()) > room;
        if (tooLong)
            body.clear();
        else
            body += text;
    }
    if (tooLong) {
        qInfo().noquote() << QStringLiteral("Page %1: the pages of a long batch exceed one datagram; the last one answers")
                                 .arg(textOf(first.pageDescriptor));
        // The latest non-empty page answers alone; if every token returned empty text, the reply
        // body stays empty.
        body = latest;
    }
    // A reply is sent for every batch, even when its body is empty.
    m_links.reply(first, body);
}

QString CSurveyPages::newSurveyToken(const tagCmdSpec &command)
{
    const QString value = textOf(command.value);
    if (command.token == "SURVEY_CONTINUE_SURVEY") {
        continueSurvey(command);
        return buildSurveyPage();
    }
    if (command.token == "SURVEY_NEW_SURVEY_EXISTING_TEMPLATES") {
        // Unlike setNewSurveyProjection, this sets the projection without reloading the sounder
        // group and gives no page text.
        const QString refusal = projectionNameRefusal(value);
        if (refusal.isEmpty())
            m_links.survey->setProjection(value);
        else
            qWarning().noquote() << refusal;
        return QString();
    }
    if (command.token == "SURVEY_NEW_SURVEY_NAME") {
        // The name is only stored here; it is checked when the survey is started, and the page
        // echoes it back in the name field.
        m_newSurveyName = value;
        return buildSurveyPage() + surveypage::textElement(QStringLiteral("SURVEY_NEW_SURVEY_NAME"), value, value);
    }
    if (command.token == "SURVEY_NEW_SURVEY_COMMENT") {
        m_newSurveyComment = value;
        return QString();
    }
    if (command.token == "SURVEY_START_NEW_SURVEY") {
        // The page is rebuilt even when the start is refused, so it shows the survey that is still
        // current.
        onStartNewSurvey(command);
        return buildSurveyPage();
    }
    qDebug().noquote() << QStringLiteral("NewvalNewSurvey - Unknown token: %1").arg(textOf(command.token));
    return QString();
}

void CSurveyPages::onStartNewSurvey(const tagCmdSpec &command)
{
    // A refused name leaves the survey data untouched and sends no sentence.
    const QString refusal = surveyNameRefusal(m_newSurveyName);
    if (!refusal.isEmpty()) {
        qWarning().noquote() << "New survey: " + refusal;
        return;
    }
    CSurveyData &survey = *m_links.survey;
    loadCurrentGroup();
    survey.setCurrentSurvey(m_newSurveyName);
    survey.setComment(m_newSurveyComment);
    // The survey is saved, and its projection file installed, before sentence 5 announces it.
    survey.save();
    survey.installProjectionFile();
    qInfo().noquote() << QStringLiteral("Create new survey %1").arg(m_newSurveyName);
    m_links.sendOwnInput(surveyDefinedSentence(command.sounderType, command.sounderSerial, m_newSurveyName));
}

void CSurveyPages::continueSurvey(const tagCmdSpec &command)
{
    // The record's value is the name of the survey to continue.
    const QString chosen = textOf(command.value);
    const QString refusal = surveyNameRefusal(chosen);
    if (!refusal.isEmpty()) {
        qWarning().noquote() << "Continue survey: " + refusal;
        return;
    }
    CSurveyData &survey = *m_links.survey;
    loadCurrentGroup();
    // The stored new name follows the continued survey, so newSurveyName() reports it.
    m_newSurveyName = chosen;
    // An old survey not yet in the previous-surveys list would be added there
    // by setSurveyLine's save without its line; setCurrentSurvey adds it with
    // the line counter instead.
    const QString old = survey.getCurrentSurvey();
    if (survey::isListedSurvey(survey.getPreviousSurveys(), old))
        survey.setSurveyLine(old, survey.getLineOfCurrentSurvey());
    // The old survey's line is stored before the switch, while getLineOfCurrentSurvey still refers
    // to it.
    survey.setCurrentSurvey(chosen);
    survey.save();
    m_links.sendOwnInput(surveyDefinedSentence(command.sounderType, command.sounderSerial, chosen));
}

bool CSurveyPages::acceptDataRoot(const QString &path)
{
    // The drive map is fetched again for every check.
    if (survey::isAcceptedDataDrive(m_links.drives(), path))
        return true;
    // A refused root raises the alert; the caller keeps the old root but still rebuilds the
    // template page.
    m_links.alert(11, QCoreApplication::translate("CHtmlInterfForParam", "Information"),
                  QCoreApplication::translate("CHtmlInterfForParam", "Removable disk are not allowed to be used!"));
    return false;
}

QString CSurveyPages::templateToken(const tagCmdSpec &command)
{
    CSurveyData &survey = *m_links.survey;
    const QString token = textOf(command.token);
    const QString value = textOf(command.value);
    qDebug().noquote() << "NewvalSurveyTemplate token " + token + " value " + value;
    const auto isOn = [&value] { return value == QLatin1String("on"); };
    if (token == QLatin1String("SURVEY_TEMPLATE_SHIP_NAME")) {
        survey.setVesselName(value);
    } else if (token == QLatin1String("SURVEY_TEMPLATE_APPEND_SHIP_NAME")) {
        // "1" turns the postfix on; "0" or "abc" turns it off.
        survey.setAppendName(leadingNumber(value) != 0);
    } else if (token == QLatin1String("SURVEY_TEMPLATE_BACKGROUND_DATA")) {
        // A '/' is appended to the value without checking whether one is already there.
        survey.setCommonDataPath(value + QLatin1Char('/'));
    } else if (token == QLatin1String("SURVEY_TEMPLATE_RAW_DATA")) {
        if (acceptDataRoot(value))
            survey.setRawDataRoot(survey::withTrailingSlash(value));
    } else if (token == QLatin1String("SURVEY_TEMPLATE_SURVEY_DATA")) {
        if (acceptDataRoot(value))
            survey.setGridDataRoot(survey::withTrailingSlash(value));
    } else if (token == QLatin1String("SURVEY_TEMPLATE_UTMZONE")) {
        survey.setProjectionZoneText(value);
        return QString();
    } else if (token == QLatin1String("SURVEY_TEMPLATE_UTMSOUTH")) {
        // "on" or any non-zero leading number, such as "1" or "-2", selects the southern
        // hemisphere.
        survey.setProjectionSouth(isOn() || leadingNumber(value) != 0);
        return QString();
    } else if (token == QLatin1String("SURVEY_TEMPLATE_DEFINE_USERPROJ")) {
        // Only "on" or a leading number of exactly 1 turns this on, so "2" turns it off.
        survey.setUserProjection(isOn() || leadingNumber(value) == 1);
        qDebug().noquote() << "SURVEY_TEMPLATE_DEFINE_USERPROJ " + QString::number(survey.userProjection() ? 1 : 0);
        return QString();
    } else if (token == QLatin1String("SURVEY_TEMPLATE_USERPROJ")) {
        // Each '$' becomes '+', so "$proj=utm $zone=32" is stored as "+proj=utm +zone=32".
        survey.setUserProjectionText(QString(value).replace(QLatin1Char('$'), QLatin1Char('+')));
        return QString();
    } else if (token == QLatin1String("SURVEY_TEMPLATE_USERPROJ_SAVE")) {
        survey.setUserProjectionSaveName(QString(value).replace(QLatin1Char('$'), QLatin1Char('+')));
        return QString();
    } else if (token.contains(QLatin1String("data_structure_")) || token == QLatin1String("clear_data_structure")) {
        // Structure edits answer with the structure element alone, not the whole template page.
        return surveypage::structureElement(survey.editRawdataLocationStructure(token));
    } else {
        qDebug().noquote() << QStringLiteral("NewvalSurveyTemplate - Unknown token: %1").arg(token);
        return QString();
    }
    // Only the ship, postfix, background and data-root tokens reach this line, so only they return
    // the whole template page.
    return buildSurveyTemplatePage();
}

void CSurveyPages::OKSurveyTemplate(const tagCmdSpec &command)
{
    qDebug().noquote() << "CHtmlInterfForParam::OKSurveyTemplate " + textOf(command.pageDescriptor);
    // Only the projection page's OK writes anything; any other page descriptor is ignored.
    if (command.pageDescriptor != "NEW_SURVEY_PROJECTION")
        return;
    CSurveyData &survey = *m_links.survey;
    const QString zoneText = survey.projectionZoneText().trimmed();
    bool ok = true;
    // An empty zone counts as 0; "33" gives 33, while "61" or "x" is warned about and then also
    // becomes 0.
    int zone = zoneText.isEmpty() ? 0 : zoneText.toInt(&ok);
    if (!ok || zone < 0 || zone > 60) {
        // A zone that is no UTM zone makes no UTM file; a user projection of
        // the same definition is still written.
        qWarning().noquote() << QStringLiteral("Projection zone ignored, not a UTM zone: %1").arg(zoneText);
        zone = 0;
    }
    survey.setProjectionZone(zone);
    qDebug().noquote() << QStringLiteral("Make proj. Args: %1 %2 %3")
                              .arg(zone)
                              .arg(survey.userProjection() ? 1 : 0)
                              .arg(survey.userProjectionText());
    // The set-up is written for every zone, including 0.
    survey.writeProjectionSetup(zone, survey.projectionSouth(), survey.userProjection(), survey.userProjectionText(),
                                survey.userProjectionSaveName());
}

QString CSurveyPages::directoryToken(const tagCmdSpec &command)
{
    if (command.token == "DIR_SELECT_BROWSE") {
        // A failed step up returns empty text, so a one-record batch gets an empty reply.
        if (!m_browse.cdUp()) {
            qDebug().noquote() << "NewvalSelectDirPage: Error when stepping up in directory structure.";
            return QString();
        }
        // The "cd.." button is shown after stepping up but not after stepping into a folder.
        return surveypage::directoryElements(m_browse.absolutePath(), m_browse.listing(), true);
    }
    if (command.token == "DIR_SELECT_USE_DIRECTORY") {
        // The record's value is the chosen listing entry, given relative to the current folder or
        // as a drive path.
        if (!m_browse.cd(textOf(command.value))) {
            qDebug().noquote() << "NewvalSelectDirPage: Error when stepping into directory structure.";
            return QString();
        }
        return surveypage::directoryElements(m_browse.absolutePath(), m_browse.listing(), false);
    }
    qDebug().noquote() << QStringLiteral("NewvalSelectDirPage - Unknown token: %1").arg(textOf(command.token));
    return QString();
}
