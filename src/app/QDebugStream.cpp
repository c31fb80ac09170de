/*
 * Installs itself as a std::ostream's buffer and passes every write on to the previous buffer. It
 * also emits updateText for each run of text, split at line ends. The destructor puts the previous
 * buffer back. A recursive mutex keeps writes from several threads apart.
 */
#include "app/QDebugStream.h"

#include <QStringList>

#include <algorithm>
#include <limits>

Q_DebugStream::Q_DebugStream(std::ostream &stream, QObject *parent)
    : QObject(parent)
    , m_stream(stream)
    , m_previous(stream.rdbuf())
{
    // No put area: every write reaches overflow or xsputn, where the lock is.
    m_stream.rdbuf(this);
}

Q_DebugStream::~Q_DebugStream()
{
    m_stream.rdbuf(m_previous);
}

Q_DebugStream::int_type Q_DebugStream::overflow(int_type character)
{
    // End-of-file here means no character was written; not_eof reports success.
    if (traits_type::eq_int_type(character, traits_type::eof()))
        return traits_type::not_eof(character);
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_previous)
        m_previous->sputc(traits_type::to_char_type(character));
    // A lone newline emits an empty text, as emitRun does for a run that ends in a newline.
    if (traits_type::to_char_type(character) == '\n')
        emit updateText(QString());
    return character;
}

std::streamsize Q_DebugStream::xsputn(const char *text, std::streamsize count)
{
    if (count <= 0)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_previous)
        m_previous->sputn(text, count);
    // A QString holds at most INT_MAX characters; a larger run is taken in
    // parts rather than cut.
    constexpr std::streamsize Part = std::numeric_limits<int>::max();
    for (std::streamsize done = 0; done < count; done += Part)
        emitRun(text + done, static_cast<int>(std::min(Part, count - done)));
    return count;
}

void Q_DebugStream::emitRun(const char *text, int count)
{
    const QString whole = QString::fromUtf8(text, count);
    if (!whole.contains(QLatin1Char('\n'))) {
        emit updateText(whole);
        return;
    }
    // For example, "ab\ncd" emits "ab" then "cd", and "ab\n" emits "ab" then an empty piece.
    for (const QString &piece : whole.split(QLatin1Char('\n')))
        emit updateText(piece);
}

int Q_DebugStream::sync()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // This forwards a flush to the previous buffer; with none, 0 reports success.
    return m_previous ? m_previous->pubsync() : 0;
}
