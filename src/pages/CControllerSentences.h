#pragma once

#include "protocol/ControllerRecord.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string>

class CHtmlInterfForParam;

// The sonar controller's numbered "R" sentences: pinging off (R00), logging
// off and pinging on (R10), logging on at a line with the vessel name of its
// comment (R12), a new line (R14), and R20 passed on to the communication
// process. Each acts on the first sounder of the status map with the XJX
// type; without one it is ignored.
//
// Owned by the page interface; runs on the event-loop thread only.
class CControllerSentences
{
public:
    static constexpr std::uint16_t CommunicationPort = 4001;

    explicit CControllerSentences(CHtmlInterfForParam &page);

    void onR00(const QByteArray &datagram);
    void onR10(const QByteArray &datagram);
    void onR12(const QByteArray &datagram);
    void onR14(const QByteArray &datagram);
    void onR20(const QByteArray &datagram);

private:
    // The XJX sounder made active and the current command; false without one.
    bool takeSounder(const protocol::tagControllerSentence &sentence);
    // The vessel name of R12's comment stored with the current sounder's
    // group as the file has it.
    void storeVesselName(const std::string &name);
    void finish(const QString &page);

    CHtmlInterfForParam &m_page;
};
