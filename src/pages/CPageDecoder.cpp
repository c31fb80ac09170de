/*
 * Sorts the datagrams handed to the page service by their sentence number and turns them into
 * queued work or immediate forwards. Page requests (400) are decoded into command records appended
 * to the page's command queue; GUI commands (450) go to the GUI command decoder; status sentences
 * (451) are forwarded to the main application; and 495 makes a communication-ready status
 * sentence. After every successful decode a sentence 418 goes to the own input port, so the queued
 * records run on a later event-loop turn rather than inside this call.
 */
#include "pages/CPageDecoder.h"

#include "pages/CGuiCommandDecoder.h"
#include "pages/CHtmlInterfForParam.h"

#include "protocol/PageRequest.h"
#include "sounders/status/StatusSentence.h"

#include <cstring>

namespace {

constexpr int PageRequestSentence = 400;
constexpr int GuiCommandSentence = 450;
constexpr int GuiStatusSentence = 451;
constexpr int CommunicationReadySentence = 495;
// Status sentence 451 of this kind tells the operator GUI the communication process is up.
constexpr int CommunicationReadyKind = 486;

} // namespace

CPageDecoder::CPageDecoder(CHtmlInterfForParam &page, CGuiCommandDecoder &gui)
    : m_page(page)
    , m_gui(gui)
{
}

void CPageDecoder::postTrigger()
{
    m_page.sendDatagramToHost(QStringLiteral("$ORHYX,418,\n\r"), OwnInputPort);
}

int CPageDecoder::decodeDatagram(const QByteArray &datagram, int length)
{
    // For example, a length of 10 on a 6-byte datagram reads 6 bytes, and a length of 0 on "abc"
    // followed by a NUL reads 3. A negative length also scans to the first NUL.
    const std::size_t size = length > 0 ? std::min<std::size_t>(std::size_t(length), std::size_t(datagram.size()))
                                        : ::strnlen(datagram.constData(), std::size_t(datagram.size()));
    const std::string_view text(datagram.constData(), size);

    // A missing or unparsable sentence number becomes 0 and takes the default branch.
    switch (protocol::pageSentenceId(text).value_or(0)) {
    case PageRequestSentence: {
        protocol::tagPageRequest request = protocol::decodePageRequest(text);
        // On a decode error nothing is appended and no trigger is posted.
        if (request.error != 0)
            return request.error;
        for (tagCmdSpec &record : request.records)
            m_page.commandQueue().append(std::move(record));
        break;
    }
    case GuiCommandSentence:
        // A nonzero code from the GUI decoder is returned, and no trigger is posted.
        if (const int code = m_gui.decode(text); code != 0)
            return code;
        break;
    case GuiStatusSentence:
        m_page.sendQaMainappRT(QString::fromLatin1(text.data(), int(text.size())));
        break;
    case CommunicationReadySentence: {
        const std::string notice =
            buildStatusSentence(CommunicationReadyKind, m_page.currentSounder(), tagNoticeTexts{},
                                m_page.relays().vesselId().toStdString(), m_page.control().detectionGateOpen(),
                                m_page.statusMap().records());
        // An empty result sends nothing, but the trigger is still posted.
        if (!notice.empty())
            m_page.sendQaMainappRT(QString::fromLatin1(notice.data(), int(notice.size())));
        break;
    }
    default:
        // 41, 350 and anything without the talker word only wake the queue.
        break;
    }
    // Reached by every case that did not return early, the default case included.
    postTrigger();
    return 0;
}
