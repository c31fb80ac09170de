#pragma once

#include "protocol/CommandSpec.h"

#include <QString>

#include <cstdint>
#include <memory>

class CHtmlInterfForParam;
class CCommandQueue;
class IClock;
class ISurveyPageOperations;

// What the page service does with each queued record: the web server's page
// commands, and the operator GUI's command group. Registers one handler per
// code on the page interface's queue (the timer commands are control's); a
// code without a handler, DORESCAN among them, is refused by the queue with
// "Illegal command processed".
//
// Owned by the page interface; runs on the event-loop thread only.
class CPageDispatch
{
public:
    static constexpr std::uint16_t OwnInputPort = 14814;
    static constexpr std::uint16_t ShutdownPeerPort = 5076;
    static constexpr std::uint16_t CommunicationPort = 4001;

    CPageDispatch(CHtmlInterfForParam &page, ISurveyPageOperations &survey, const IClock &clock);

    void registerHandlers(CCommandQueue &queue);

    // The page descriptor of the last NEWVAL, REQUEST or OK whose sounder check passed.
    const std::string &currentPageDescriptor() const { return m_currentPage; }

    // A start asked for (DOSTART, command 452) and not yet past the ping-status delay.
    bool startPending() const;
    int pendingStartType() const { return m_pendingType; }
    std::int64_t pendingStartTimeMs() const { return m_pendingSinceMs; }

    // Sentence 401 with the main-window page of the current sounder,
    // addressed with the record's page, type and serial.
    void replyMainWindowPage(const tagCmdSpec &command);
    // Sentence 401 with the element list, addressed as the record; logged.
    void sendPageReply(const tagCmdSpec &command, const QString &elements);

private:
    // The sounder check: the named sounder becomes the current one.
    bool selectActiveSounder(const tagCmdSpec &command);
    void unknownPage(const tagCmdSpec &command);

    int onNewValue(const tagCmdSpec &command);
    int onRequest(const tagCmdSpec &command);
    int onOk(const tagCmdSpec &command);
    int onInitial(const tagCmdSpec &command);
    int onStart(const tagCmdSpec &command);
    int onPing(const tagCmdSpec &command, bool relay);
    int onLog(const tagCmdSpec &command);
    int onPageValue(const char *name, const tagCmdSpec &command);

    // Operator GUI commands
    void refreshMainWindow();
    void sendActivationNotice(const tagCmdSpec &command);
    int onActivate(const tagCmdSpec &command);
    int onStartRequest(const tagCmdSpec &command);
    int onRescan();
    int onSetting(const tagCmdSpec &command);
    int onPuParameter(const tagCmdSpec &command);
    int onWaterColumn(const tagCmdSpec &command);
    int onRemoteCollection(const tagCmdSpec &command);

    CHtmlInterfForParam &m_page;
    ISurveyPageOperations &m_survey;
    const IClock &m_clock;
    std::string m_currentPage;
    bool m_pendingStart = false;
    int m_pendingType = 0;
    std::int64_t m_pendingSinceMs = 0;
};
