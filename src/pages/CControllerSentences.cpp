#include "pages/CControllerSentences.h"

#include "pages/CHtmlInterfForParam.h"

#include "protocol/GuiCommandSentence.h"
#include "survey/CSurveyData.h"

namespace {

// The record a controller sentence leaves as the current command.
constexpr int ControllerPingCommand = 453;

std::string_view bytesOf(const QByteArray &datagram)
{
    return std::string_view(datagram.constData(), std::size_t(datagram.size()));
}

} // namespace

CControllerSentences::CControllerSentences(CHtmlInterfForParam &page)
    : m_page(page)
{
}

bool CControllerSentences::takeSounder(const QByteArray &datagram)
{
    const std::optional<int> type = protocol::controllerSounderType(bytesOf(datagram));
    if (!type)
        return false;
    CSounderStatusMap &map = m_page.statusMap();
    const int key = map.findTypeIndex(*type);
    const tagSESounderStat *r = map.record(key);
    if (!r)
        return false;
    int code = 0;
    m_page.control().makeActiveSounder(key, code);
    m_page.setCurrentCommand(
        tagCmdSpec(r->soundertype, r->serialnumber, -1, "EXTERNAL_GUI", ControllerPingCommand, "", ""));
    return true;
}

void CControllerSentences::finish(const QString &page)
{
    m_page.control().sendMainWindowUpdate(page, false);
    m_page.saveESStausMap();
}

void CControllerSentences::onR00(const QByteArray &datagram)
{
    if (!takeSounder(datagram))
        return;
    finish(m_page.control().onPing(true, true, false));
}

void CControllerSentences::onR10(const QByteArray &datagram)
{
    if (!takeSounder(datagram))
        return;
    m_page.control().onLog(true, false);
    finish(m_page.control().onPing(true, false, true));
}

void CControllerSentences::onR12(const QByteArray &datagram)
{
    const std::string line = protocol::controllerLineNumber(bytesOf(datagram));
    // The vessel name is taken whether or not the sounder is known.
    if (const std::optional<std::string> vessel = protocol::controllerVesselName(bytesOf(datagram))) {
        CSurveyData &survey = m_page.survey();
        survey.setVesselName(QString::fromLatin1(vessel->c_str()));
        survey.save();
    }
    if (!takeSounder(datagram))
        return;
    m_page.control().setLineNumber(QString::fromLatin1(line.c_str()));
    finish(m_page.control().onLog(false, true));
}

void CControllerSentences::onR14(const QByteArray &datagram)
{
    if (!takeSounder(datagram))
        return;
    m_page.control().stopLineCounter();
    m_page.control().fnIncrLineCnt();
    finish(m_page.mainWindowPage().buildMainWindowPage(m_page.statusMap().currentKey()));
}

void CControllerSentences::onR20(const QByteArray &datagram)
{
    const std::optional<int> type = protocol::controllerSounderType(bytesOf(datagram));
    if (!type || m_page.statusMap().findTypeIndex(*type) < 0)
        return;
    m_page.sendDatagramToHost(QString::fromLatin1(datagram), CommunicationPort);
}
