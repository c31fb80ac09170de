#pragma once

#include "protocol/Sentence.h"

#include <QByteArray>
#include <QString>

#include <string>
#include <string_view>
#include <vector>

// The hub reads datagrams with the protocol's functions over bytes.
inline std::string_view bytesOf(const QByteArray &datagram)
{
    return std::string_view(datagram.constData(), static_cast<std::size_t>(datagram.size()));
}

// A split field, blanks and line ends removed at both ends; empty when the
// sentence has no such field.
inline QString fieldText(const std::vector<std::string> &fields, std::size_t index)
{
    if (index >= fields.size())
        return QString();
    const std::string_view trimmed = protocol::trimBlanks(fields[index]);
    return QString::fromLatin1(trimmed.data(), static_cast<int>(trimmed.size()));
}
