#pragma once

#include <QString>

class CDBoperations;

// The list of numbered operator messages raised from the database catalogue.
// One per process. Until the catalogue is built it records nothing.
class CMessages
{
public:
    static CMessages &instance();

    void setDatabase(CDBoperations *db) { m_db = db; }
    // host ":" port: where arrivals are announced with sentence 32.
    void setNotifyAddress(const QString &address) { m_notifyAddress = address; }
    const QString &notifyAddress() const { return m_notifyAddress; }
    // Fills the type cache from the catalogue's language-1 messages.
    void loadMessageTypes();

private:
    CMessages() = default;

    CDBoperations *m_db = nullptr;
    QString m_notifyAddress;
};
