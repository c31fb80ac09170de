// The survey line counter: new lines on the timer, on the operator's request
// and on a new sound-speed profile, the time left on a line, and the last
// line of every logging sounder at shutdown.
#include "sounders/control/CSounderControl.h"

#include "db/CGetToken.h"
#include "protocol/ControlSentences.h"
#include "sounders/control/CMainWindowPage.h"
#include "sounders/relays/CMainAppUpdate.h"
#include "sounders/status/CSounderStatusMap.h"
#include "survey/CSurveyData.h"

#include <QDebug>

namespace {

constexpr int NoLineRequested = -1;

// The text's leading number is negative: blanks, then "-" and a digit.
bool hasLeadingMinus(const QByteArray &text)
{
    int i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'
                               || text[i] == '\v' || text[i] == '\f'))
        ++i;
    return i + 1 < text.size() && text[i] == '-' && text[i + 1] >= '0' && text[i + 1] <= '9';
}

} // namespace

int CSounderControl::fnIncrLineCnt()
{
    restartLineTimer(lineCountIntervalMs("fnIncrLineCnt - WARNING: Not able to read line cnt interval from HYXDB."));
    // Every logging sounder takes the next number of the current sounder's
    // group, so two logging sounders get n + 1 and n + 2.
    for (const auto &entry : m_links.map.records()) {
        tagSESounderStat &r = *entry.second;
        const protocol::tagControlSounder address{r.soundertype, r.serialnumber};
        if (r.logging) {
            m_links.survey.loadSounderSettings(sounderName());
            const int line = m_links.survey.incrementLine();
            const bool disk = consumeDiskSwitch(EDiskStep::LineLogging);
            sendToCcu(protocol::pingLogSentence(address, line, disk), true);
            sendNotice(457, r.id(), QString::fromStdString(protocol::paddedLineNumber(line)), QStringLiteral("1"));
        } else if (r.pinging) {
            const bool disk = consumeDiskSwitch(EDiskStep::LinePinging);
            sendToCcu(protocol::pingOnlySentence(address, disk), true);
        }
    }
    return 1;
}

int CSounderControl::reportRemainingLineTime()
{
    QString text;
    if (m_lineTimer.isActive()) {
        const tagSESounderStat *r = current();
        if (r && r->logging)
            text = remainingLineText(lineTimeLeftMs());
    }
    if (text == m_remainingText)
        return 1;
    m_remainingText = text;
    sendNotice(459, m_links.map.currentSounder(), text, QStringLiteral("1"));
    m_links.mainApp.setLineCountMinutes(text.trimmed().toInt());
    return 1;
}

int CSounderControl::setLineNumber(const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    // A line number has no sign: "-5" would be stored and sent as "-005", and
    // the lowest int has no predecessor. Refused before any arithmetic; the
    // operator sees the line that still holds.
    if (hasLeadingMinus(bytes)) {
        qWarning().noquote() << QStringLiteral("setLineNumber - line number refused, it is negative: ") + text;
        sendMainWindowUpdate(pageFor(m_links.map.currentKey()));
        return 1;
    }
    // Not negative, and at most INT_MAX (longer digit runs stop there).
    const int requested =
        text.isEmpty() ? NoLineRequested
                       : protocol::leadingNumber(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    m_links.survey.loadSounderSettings(sounderName());

    if (requested == NoLineRequested || requested == m_links.survey.getCurrentLine()) {
        stopLineCounter();
        fnIncrLineCnt();
    } else if (const tagSESounderStat *r = current()) {
        if (r->logging) {
            // The increment of the new line lands on the requested number.
            m_links.survey.setCurrentLine(requested - 1 < 0 ? 9999 : requested - 1);
            stopLineCounter();
            fnIncrLineCnt();
        } else if (r->pinging) {
            m_links.survey.setCurrentLine(requested);
            stopLineCounter();
            fnIncrLineCnt();
        } else {
            m_links.survey.setCurrentLine(requested);
        }
    }

    sendMainWindowUpdate(pageFor(m_links.map.currentKey()));
    return 1;
}

int CSounderControl::generateNewLine()
{
    if (m_links.tokens.getTokValueInt("SVP_GENERATE_NEW_LINE") != 1)
        return 0;
    stopLineCounter();
    fnIncrLineCnt();
    sendMainWindowUpdate(pageFor(m_links.map.currentKey()));
    return 0;
}

void CSounderControl::closeLoggingLines()
{
    for (const auto &entry : m_links.map.records()) {
        if (entry.second->logging) {
            m_links.survey.loadSounderSettings(sounderName());
            m_links.survey.incrementLine();
        }
    }
    m_links.survey.save();
}
