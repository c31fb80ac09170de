#include "pages/CControllerSentences.h"

#include "pages/CHtmlInterfForParam.h"

#include "survey/CSurveyData.h"

namespace {

// The record a controller sentence leaves as the current command.
constexpr int ControllerPingCommand = 453;

protocol::tagControllerSentence decoded(const QByteArray &datagram)
{
    return protocol::decodeControllerSentence(std::string_view(datagram.constData(), std::size_t(datagram.size())));
}

} // namespace

CControllerSentences::CControllerSentences(CHtmlInterfForParam &page)
    : m_page(page)
{
}

bool CControllerSentences::takeSounder(const protocol::tagControllerSentence &sentence)
{
    if (!sentence.sounderType)
        return false;
    CSounderStatusMap &map = m_page.statusMap();
    const int key = map.findTypeIndex(*sentence.sounderType);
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
    if (!takeSounder(decoded(datagram)))
        return;
    finish(m_page.control().onPing(true, true, false));
}

void CControllerSentences::onR10(const QByteArray &datagram)
{
    if (!takeSounder(decoded(datagram)))
        return;
    m_page.control().onLog(true, false);
    finish(m_page.control().onPing(true, false, true));
}

void CControllerSentences::storeVesselName(const std::string &name)
{
    // The store may never have been loaded, or loaded before another writer
    // (the JSON settings, a survey page) changed the group: saving the object
    // as it stands would write a nameless group or undo that change. Without
    // a current sounder there is no group to save; the vessel name is written
    // through by itself.
    CSurveyData &survey = m_page.survey();
    const QString group = m_page.currentSounderName();
    if (!group.isEmpty())
        survey.loadSounderSettings(group);
    survey.setVesselName(QString::fromLatin1(name.c_str()));
    if (!group.isEmpty())
        survey.save();
}

void CControllerSentences::onR12(const QByteArray &datagram)
{
    const protocol::tagControllerSentence sentence = decoded(datagram);
    // The vessel name is taken whether or not the sounder is known.
    if (sentence.vesselName)
        storeVesselName(*sentence.vesselName);
    if (!takeSounder(sentence))
        return;
    m_page.control().setLineNumber(QString::fromLatin1(sentence.lineNumber.c_str()));
    finish(m_page.control().onLog(false, true));
}

void CControllerSentences::onR14(const QByteArray &datagram)
{
    if (!takeSounder(decoded(datagram)))
        return;
    m_page.control().stopLineCounter();
    m_page.control().fnIncrLineCnt();
    finish(m_page.mainWindowPage().buildMainWindowPage(m_page.statusMap().currentKey()));
}

void CControllerSentences::onR20(const QByteArray &datagram)
{
    const protocol::tagControllerSentence sentence = decoded(datagram);
    if (!sentence.sounderType || m_page.statusMap().findTypeIndex(*sentence.sounderType) < 0)
        return;
    m_page.sendDatagramToHost(QString::fromLatin1(datagram), CommunicationPort);
}
