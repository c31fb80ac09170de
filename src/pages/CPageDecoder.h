#pragma once

#include <QByteArray>

#include <cstdint>

class CGuiCommandDecoder;
class CHtmlInterfForParam;

// The page service's entry for what the hub hands it (sentences 41, 350, 400,
// 450, 451 and 495): page requests and operator GUI commands become records
// on the command queue, and a trigger (sentence 418 to the executive's own
// port) lets the hub run them on a later turn of the event loop. Decoding
// never acts on a page request itself.
class CPageDecoder
{
public:
    static constexpr std::uint16_t OwnInputPort = 14814;

    CPageDecoder(CHtmlInterfForParam &page, CGuiCommandDecoder &gui);

    // 0, or the error code of the first failing check (nothing queued and no
    // trigger then). length 0: the text runs to its first NUL.
    int decodeDatagram(const QByteArray &datagram, int length);

    void postTrigger();

private:
    CHtmlInterfForParam &m_page;
    CGuiCommandDecoder &m_gui;
};
