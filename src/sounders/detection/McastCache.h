#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

// A multicast update (sentence 455, or the same text built by detection):
// "$ORHYX,455," sounder name or address "," group address "," port.
struct tagMcastUpdate
{
    QString name;    // blanks, tabs and line ends trimmed; likewise the others
    QString address;
    QString port;

    bool operator==(const tagMcastUpdate &other) const
    {
        return name == other.name && address == other.address && port == other.port;
    }
};

// Absent with fewer than five fields: the update names nothing to set.
std::optional<tagMcastUpdate> parseMcastUpdate(const QByteArray &sentence);

// The last multicast group and port stored per sounder, kept for the program's
// life so that an unchanged announcement is not written to the database and
// the CCU again. Entries are made only for sounders in the status map, so the
// cache never holds more names than sounders were ever seen.
class CMcastCache
{
public:
    struct tagEntry
    {
        QString address;
        QString port;

        bool operator==(const tagEntry &other) const { return address == other.address && port == other.port; }
    };

    bool holds(const QString &name, const QString &address, const QString &port) const;
    void store(const QString &name, const QString &address, const QString &port);
    std::optional<tagEntry> find(const QString &name) const;
    int size() const { return m_entries.size(); }

private:
    QHash<QString, tagEntry> m_entries;
};
