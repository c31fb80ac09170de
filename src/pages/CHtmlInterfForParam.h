#pragma once

#include "pages/CommandQueue.h"
#include "pages/IPageInterface.h"

#include "sounders/relays/CEdgeRelay.h"
#include "sounders/relays/CMainAppUpdate.h"
#include "sounders/control/CMainWindowPage.h"
#include "sounders/control/CSounderControl.h"
#include "sounders/supervision/CProcessSupervisor.h"
#include "sounders/relays/CRelaySenders.h"
#include "sounders/detection/CSounderDetection.h"
#include "sounders/status/CSounderStatusMap.h"
#include "sounders/relays/CWebServerSender.h"
#include "sounders/relays/CWebServerSenderAsync.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>
#include <memory>

class CControllerSentences;
class CDBoperations;
class CFxLogTrace;
class CGuiCommandDecoder;
class CPageDecoder;
class CPageDispatch;
class CSurveyPages;
class CSurveyData;
class IDatagramSender;

// The page interface the executive owns: the parameter-page service and the
// sounder manager. It coordinates collaborators that own their state (status
// map, model table, senders, command queue, detection, control, supervision,
// survey pages); those arrive one by one, and until an operation's owner is
// there the operation does nothing and reports success.
class CHtmlInterfForParam : public QObject, public IPageInterface
{
    Q_OBJECT

public:
    // remoteMode: 0 off, 2 on. The trace log may be null; the mask is the
    // categories this object traces with. Every datagram leaves through the
    // sender; the database is the executive's query object. Page answers to
    // the web server leave through an asynchronous sender of their own unless
    // webSender is given (tests record them there).
    CHtmlInterfForParam(QObject *parent, int remoteMode, CFxLogTrace *trace, std::uint8_t traceMask,
                        IDatagramSender &sender, CDBoperations &db, IDatagramSender *webSender = nullptr);
    ~CHtmlInterfForParam() override;

    int remoteMode() const { return m_remoteMode; }
    CRelaySenders &relays() { return m_relays; }
    CSounderStatusMap &statusMap() { return *m_statusMap; }
    CSounderDetection &detection() { return *m_detection; }
    CProcessSupervisor &supervisor() { return *m_supervisor; }
    CSounderControl &control() { return *m_control; }
    CCommandQueue &commandQueue() { return m_commands; }
    CMainWindowPage &mainWindowPage() { return *m_mainWindowPage; }
    CSurveyData &survey() { return *m_survey; }
    CDBoperations &db() { return m_db; }
    CPageDispatch &dispatch() { return *m_dispatch; }
    CGuiCommandDecoder &guiCommands() { return *m_guiCommands; }
    // The command the start, ping and logging operations act for, and that
    // page replies answer.
    const tagCmdSpec &currentCommand() const { return m_currentCommand; }
    void setCurrentCommand(const tagCmdSpec &command) { m_currentCommand = command; }
    // Sentence 401 with the element list, addressed as the current command.
    void sendPageResponse(const QString &elementList);
    void sendDatagramToHost(const QString &text, std::uint16_t port) { m_relays.sendDatagramToHost(text, port); }
    void sendToWebServer(const QString &text) { m_web.sendToWebServer(text); }
    // Tells the operator GUI what changed; consumes the three texts.
    bool fnUpdateQaMainappRT(int soundertype, int serialnumber, QString &page, QString &status, QString &extra);
    CMainAppUpdate &mainApp() { return *m_mainApp; }
    // Everything that names the vessel (configuration record, relays, edge
    // copies) takes the id the remote set-up wrote after this object was made.
    void setVesselId(const QString &vesselId)
    {
        m_mainApp->setVesselId(vesselId);
        m_edgeRelay.setVesselId(vesselId);
    }
    QString guiIniPath() const;
    QString readGuiSetting(const QString &group, const QString &key) const;

    // Relays
    void sendQaMainappRT(const QString &text) override;
    void fnRelayToPUSide(const QString &text) override;
    void relayToEdge(const QString &name, const QByteArray &data, int edgeType) override;
    void sendToExternalGui(const QByteArray &datagram, bool suppress, bool alternativePort) override;
    void sendStatusItem(const QString &key, const QString &value, int number) override;

    // Operator messages: every numbered message any collaborator raises goes
    // through these, so the catalogue and the alert system sit behind one door.
    void raiseOperatorMessage(int number, const QStringList &arguments = {});
    // An alert whose text is the catalogue text of a message number.
    void raiseMessageAlert(int level, int number);
    // The catalogue text of a message in the operator's language, " (number)" after it.
    QString operatorMessageText(int number, const QStringList &arguments = {}) const;

    // Page commands
    int decodeDatagram(const QByteArray &datagram, int length) override;
    int onProcessCmd() override;
    QString getErrorText(int code) const override;

    // Sounders
    void onDetectedSounders(const QByteArray &datagram, bool notEmpty) override;
    int onStartedSounders(const QByteArray &datagram, int length) override;
    int onPUStatus(const QByteArray &datagram, int length) override;
    bool onSounderStarted(const QByteArray &datagram, int size) override;
    int onPingSentence(const QByteArray &datagram, int length) override;
    int onSounderAddressedCommand(const QByteArray &datagram, int length) override;
    int generateNewLine() override;
    bool updateMcastInfo(const QByteArray &datagram, bool force) override;
    void reloadESStatusMap() override;
    void resetRuntimeStates() override;
    void saveESStausMap() override;
    QString buildSounderListText() const override;

    void onControllerR00(const QByteArray &datagram) override;
    void onControllerR10(const QByteArray &datagram) override;
    void onControllerR12(const QByteArray &datagram) override;
    void onControllerR14(const QByteArray &datagram) override;
    void onControllerR20(const QByteArray &datagram) override;

    tagSEchosounderId currentSounder() const override;
    QString currentSounderName() const override;
    bool matchesActiveSounder(int soundertype, int serialnumber) const override;
    std::optional<tagSEchosounderId> findSounderIdByName(const QString &name) const override;
    QStringList puAddresses() const override;

    int edgeInterval(EEdgeInterval which) const override;
    void setEdgeInterval(EEdgeInterval which, int ms) override;

    // Disk monitoring's answers to sounder control: the next raw-data
    // location (absent when none) and the move to it.
    void setRawDiskHooks(std::function<std::optional<QString>()> next, std::function<void(const QString &)> change)
    {
        m_nextRawDataLocation = std::move(next);
        m_changeRawDataDisk = std::move(change);
    }

    int startCCU(bool supervised) override;
    int startWebServer(bool supervised) override;
    void startSsvProcess() override;

private:
    // Control and the timer commands it queues, once everything they use exists.
    void buildControl(IDatagramSender &sender);
    // The decoders and the dispatch of the page service, over control.
    void buildPageService();

    int m_remoteMode;
    CDBoperations &m_db;
    CRelaySenders m_relays;
    CEdgeRelay m_edgeRelay;
    std::unique_ptr<CSounderStatusMap> m_statusMap;
    std::unique_ptr<CSounderDetection> m_detection;
    std::unique_ptr<CProcessSupervisor> m_supervisor;
    CAsyncUdpSender m_webSocket;
    CWebServerSender m_web;
    std::unique_ptr<CSurveyData> m_survey;
    // Last: these work on everything above.
    std::unique_ptr<CMainAppUpdate> m_mainApp;
    std::unique_ptr<CMainWindowPage> m_mainWindowPage;
    std::unique_ptr<CSounderControl> m_control;
    CCommandQueue m_commands;
    tagCmdSpec m_currentCommand;
    std::unique_ptr<CSurveyPages> m_surveyPages;
    std::unique_ptr<CPageDispatch> m_dispatch;
    std::unique_ptr<CGuiCommandDecoder> m_guiCommands;
    std::unique_ptr<CPageDecoder> m_decoder;
    std::unique_ptr<CControllerSentences> m_controller;
    std::function<std::optional<QString>()> m_nextRawDataLocation;
    std::function<void(const QString &)> m_changeRawDataDisk;
    CFxLogTrace *m_trace;
    std::uint8_t m_traceMask;
};
