#pragma once

#include <QByteArray>
#include <QString>

#include <string>
#include <string_view>

// Between the sentences control builds and reads (bytes) and the Qt texts of
// its neighbours. Sentences are 8-bit text: Latin-1 both ways.
namespace control {

inline std::string_view bytesOf(const QByteArray &datagram)
{
    return std::string_view(datagram.constData(), std::size_t(datagram.size()));
}

inline QString latin1(const std::string &text)
{
    return QString::fromLatin1(text.data(), int(text.size()));
}

} // namespace control
