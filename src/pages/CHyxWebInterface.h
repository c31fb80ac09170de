#pragma once

#include "platform/DriveMap.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class CHtmlInterfForParam;
class CSurveyData;
class IDatagramSender;
class QUdpSocket;

// The JSON settings interface of newer web pages: GET answers the current
// sounder's survey settings as a JSON document, POST changes them or defines
// a custom projection. Requests come in on UDP 4827 of the loopback address;
// replies (sentence 401
// carrying the document, never more than one datagram) go to 127.0.0.1:14827.
//
// Runs on the event-loop thread.
class CHyxWebInterface : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 ListenPort = 4827;
    static constexpr quint16 ReplyPort = 14827;
    static constexpr quint16 OwnInputPort = 14814;

    // Binds 127.0.0.1:4827 and answers through that socket.
    explicit CHyxWebInterface(QObject *parent = nullptr);
    // For tests: binds nothing; every datagram goes through sender, the store is on surveyFile.
    CHyxWebInterface(IDatagramSender &sender, const QString &surveyFile, QObject *parent = nullptr);
    ~CHyxWebInterface() override;

    void setPageInterface(CHtmlInterfForParam *page) { m_page = page; }
    // Sentence 1: take a fresh copy of the active sounder's name, type and serial.
    void refreshActiveSounder();
    // One request datagram.
    void handleDatagram(const QByteArray &datagram);

    bool isListening() const;
    const QString &currentSounderName() const { return m_sounderName; }

private slots:
    void readPending();

private:
    void handleGet(const QString &id);
    void handlePost(const QString &id, const QByteArray &datagram);
    QJsonObject buildSettingsObject();
    // The settings of the object applied; the failure text, empty on success.
    QString applySurveySettings(const QJsonObject &object);
    void applyCustomProjection(const QJsonObject &object);
    void reply(const QString &method, const QString &id, bool success, const QString &description,
               const QJsonObject &object);
    void send(const QByteArray &bytes, quint16 port);

    std::unique_ptr<CSurveyData> m_survey;
    QUdpSocket *m_socket = nullptr;
    IDatagramSender *m_sender = nullptr;
    CHtmlInterfForParam *m_page = nullptr;
    QString m_sounderName;
    int m_soundertype = 0;
    int m_serialnumber = 0;
    QString m_lastSurveyName;
};
