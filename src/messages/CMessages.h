#pragma once

#include "db/MessageRecords.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <string>

class CDBoperations;
class IDatagramSender;
class MessageSystem;

// The list of numbered operator messages: raising one records its arrival
// in the database in the operator's language and announces it with sentence
// 32, so that the alert system reads the new arrivals and shows them. One per
// process (instance()); tests make their own.
class CMessages
{
public:
    // Milliseconds since the epoch, UTC.
    using WallClock = std::function<qint64()>;
    // Shows an arrival the database could not take: type, number, text.
    using UnstoredArrival = std::function<void(int type, int number, const QString &text)>;

    static CMessages &instance();

    CMessages();
    virtual ~CMessages();

    CMessages(const CMessages &) = delete;
    CMessages &operator=(const CMessages &) = delete;

    void setDatabase(CDBoperations *db) { m_db = db; }
    CDBoperations *database() const { return m_db; }
    // host ":" port: where arrivals are announced with sentence 32. Clears
    // the sender.
    void setNotifyAddress(const QString &address);
    const QString &notifyAddress() const { return m_notifyAddress; }
    // Sentence 32 then goes to the notification address through this sender
    // (not owned) instead of the list's own socket.
    virtual void setSender(IDatagramSender *sender) { m_sender = sender; }
    // Seconds subtracted from the system time in the time stamps.
    void setClockOffset(int seconds) { m_clockOffsetS = seconds; }
    void setWallClock(WallClock clock) { m_clock = std::move(clock); }
    // What happens to an arrival the database refused; by default it goes
    // straight to the alert system, so the operator still sees it.
    void setUnstoredArrival(UnstoredArrival handler) { m_unstored = std::move(handler); }
    // Shows an unstored arrival as an alert of system, raised on system's
    // thread whichever thread raised the message: a list used by another
    // thread (the disk task's) never touches the dispatcher's state itself.
    static UnstoredArrival showThrough(MessageSystem &system);

    // Language 3; the type cache from the catalogue's language-1 rows, read
    // through a connection of its own on the query object's data source.
    void loadMessageTypes();
    int language() const { return m_language; }

    // The effective type: typeLogging while some sounder logs, else type; 0
    // counts as 1. Read once per number.
    int getMessageType(int number);

    void raiseMessage(int number);
    void raiseMessageFormatted(int number, const QStringList &arguments);

    // The catalogue text in the operator's language (token "pelmar_lang";
    // empty when that is missing or 0) with its arguments, then " (number)".
    QString formatMessage(int number, const QStringList &arguments = {});
    // The same without the number.
    QString formatMessageText(int number, const QStringList &arguments = {});

    // "$ORHYX,32\n\r" to the notification address.
    virtual void notifyArrived();

private:
    struct tagTypes
    {
        int type = 1;
        int typeLogging = 1;
    };
    struct tagStamp
    {
        int date = 0;   // YYYYMMDD
        int hhmmss = 0;
        int ms = 0;
    };

    tagStamp now() const;
    void record(int number, const std::string *formatted);
    std::string translated(const std::string &stored, int language);

    CDBoperations *m_db = nullptr;
    IDatagramSender *m_sender = nullptr;
    std::unique_ptr<IDatagramSender> m_ownSender;
    QString m_notifyAddress;
    int m_clockOffsetS = 0;
    int m_language = 3;
    std::map<int, tagTypes> m_types;
    std::map<int, std::string> m_formats; // number -> catalogue text as stored, current language
    WallClock m_clock;
    UnstoredArrival m_unstored;
};
