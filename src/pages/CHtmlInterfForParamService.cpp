// The page interface's parameter-page service: the decoders that queue the
// web server's, the operator GUI's and the sonar controller's commands, and
// the dispatch that runs them.
#include "pages/CHtmlInterfForParam.h"

#include "pages/CControllerSentences.h"
#include "pages/CGuiCommandDecoder.h"
#include "pages/CPageDecoder.h"
#include "pages/CPageDispatch.h"
#include "pages/survey/CSurveyPages.h"

#include "db/CDBoperations.h"
#include "db/CGetToken.h"
#include "messages/MessageSystem.h"

#include "platform/Clock.h"

#include <QDebug>

namespace {

// The dispatch built in buildPageService keeps a reference to this clock, so it is a
// function-local static that lives as long as the process and is shared by every dispatch built
// here.
const IClock &serviceClock()
{
    static const CSystemClock clock;
    return clock;
}

} // namespace

// The survey pages are built first, because the dispatch takes a reference to them. The dispatch
// is built before its handlers are registered on m_commands. The GUI command decoder is built
// before the page decoder, which keeps a reference to it. The reply lambda reads m_dispatch only
// when it is called, so the survey pages may be built while m_dispatch is still empty.
void CHtmlInterfForParam::buildPageService()
{
    tagSurveyPageLinks links;
    links.survey = m_survey.get();
    links.queue = &m_commands;
    links.reply = [this](const tagCmdSpec &command, const QString &elements) {
        m_dispatch->sendPageReply(command, elements);
    };
    // The survey pages' own sentences go to port 14814, the same port the page decoder's trigger
    // uses.
    links.sendOwnInput = [this](const QString &sentence) { sendDatagramToHost(sentence, 14814); };
    links.alert = [](int level, const QString &title, const QString &text) {
        MessageSystem::instance().raiseAlert(level, title, text);
    };
    links.description = [this](const char *token) { return QString::fromStdString(m_db.getDescription(token)); };
    links.currentSounderName = [this] { return currentSounderName(); };
    links.drives = [] { return CDriveMap::fromEnvironment(); };
    // A failure to store the projection token is only logged; the survey pages get no result from
    // this callback.
    links.projectionToken = [](const QString &projection) {
        if (CGetToken::instance().setToken("NEW_SURVEY_USED_PROJECTION", projection.toStdString()) != 0)
            qWarning().noquote() << "The token NEW_SURVEY_USED_PROJECTION could not be set to " + projection;
    };
    m_surveyPages = std::make_unique<CSurveyPages>(std::move(links));
    m_dispatch = std::make_unique<CPageDispatch>(*this, *m_surveyPages, serviceClock());
    m_dispatch->registerHandlers(m_commands);
    m_guiCommands = std::make_unique<CGuiCommandDecoder>(*this);
    m_decoder = std::make_unique<CPageDecoder>(*this, *m_guiCommands);
    m_controller = std::make_unique<CControllerSentences>(*this);
}

// buildPageService must have run first, because m_decoder is empty until then.
int CHtmlInterfForParam::decodeDatagram(const QByteArray &datagram, int length)
{
    return m_decoder->decodeDatagram(datagram, length);
}

// Each controller sentence handler only forwards to the CControllerSentences object made in
// buildPageService.
void CHtmlInterfForParam::onControllerR00(const QByteArray &datagram)
{
    m_controller->onR00(datagram);
}
void CHtmlInterfForParam::onControllerR10(const QByteArray &datagram)
{
    m_controller->onR10(datagram);
}
void CHtmlInterfForParam::onControllerR12(const QByteArray &datagram)
{
    m_controller->onR12(datagram);
}
void CHtmlInterfForParam::onControllerR14(const QByteArray &datagram)
{
    m_controller->onR14(datagram);
}
void CHtmlInterfForParam::onControllerR20(const QByteArray &datagram)
{
    m_controller->onR20(datagram);
}
