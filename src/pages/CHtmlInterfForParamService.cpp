// The page interface's parameter-page service: the decoders that queue the
// web server's, the operator GUI's and the sonar controller's commands, and
// the dispatch that runs them.
#include "pages/CHtmlInterfForParam.h"

#include "pages/CControllerSentences.h"
#include "pages/CGuiCommandDecoder.h"
#include "pages/CPageDecoder.h"
#include "pages/CPageDispatch.h"
#include "pages/CSurveyPagesPending.h"

#include "platform/Clock.h"

namespace {

const IClock &serviceClock()
{
    static const CSystemClock clock;
    return clock;
}

} // namespace

void CHtmlInterfForParam::buildPageService()
{
    m_surveyPages = std::make_unique<CSurveyPagesPending>(
        [this](const tagCmdSpec &command) { m_dispatch->replyMainWindowPage(command); });
    m_dispatch = std::make_unique<CPageDispatch>(*this, *m_surveyPages, serviceClock());
    m_dispatch->registerHandlers(m_commands);
    m_guiCommands = std::make_unique<CGuiCommandDecoder>(*this);
    m_decoder = std::make_unique<CPageDecoder>(*this, *m_guiCommands);
    m_controller = std::make_unique<CControllerSentences>(*this);
}

int CHtmlInterfForParam::decodeDatagram(const QByteArray &datagram, int length)
{
    return m_decoder->decodeDatagram(datagram, length);
}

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
