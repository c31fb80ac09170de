/*
 * Parses multicast update sentences and remembers, for each sounder name, the last group address
 * and port stored. parseMcastUpdate takes the name, address and port from fields two to four of
 * the sentence. holds compares a candidate against the stored pair, store replaces that pair and
 * find hands back a copy of it.
 */
#include "sounders/detection/McastCache.h"

#include "protocol/Sentence.h"

#include <string_view>

namespace {

QString trimmedField(const std::string &field)
{
    // fromLatin1 maps each byte to one character, so no byte is lost as invalid UTF-8.
    const std::string_view trimmed = protocol::trimBlanks(field);
    return QString::fromLatin1(trimmed.data(), static_cast<int>(trimmed.size()));
}

} // namespace

std::optional<tagMcastUpdate> parseMcastUpdate(const QByteArray &sentence)
{
    const std::vector<std::string> fields =
        protocol::splitFields(std::string_view(sentence.constData(), static_cast<std::size_t>(sentence.size())));
    // Fields 0 and 1 are the sentence start and its number; any fields after the port are ignored.
    if (fields.size() < 5)
        return std::nullopt;
    return tagMcastUpdate{trimmedField(fields[2]), trimmedField(fields[3]), trimmedField(fields[4])};
}

bool CMcastCache::holds(const QString &name, const QString &address, const QString &port) const
{
    const auto it = m_entries.constFind(name);
    // True only when the name is present and both address and port equal the stored ones.
    return it != m_entries.constEnd() && it->address == address && it->port == port;
}

void CMcastCache::store(const QString &name, const QString &address, const QString &port)
{
    // A second store for the same name overwrites the earlier pair.
    m_entries.insert(name, {address, port});
}

std::optional<CMcastCache::tagEntry> CMcastCache::find(const QString &name) const
{
    const auto it = m_entries.constFind(name);
    if (it == m_entries.constEnd())
        return std::nullopt;
    return *it;
}
