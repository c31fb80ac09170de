#pragma once

#include <QObject>
#include <QString>

#include <mutex>
#include <ostream>
#include <streambuf>

// Puts itself in place of a standard stream's buffer and turns what is written
// there into lines of text for the debug window. A single character is a line
// end (an empty line) or nothing; a run of characters is split at its line
// feeds, empty pieces kept. Every piece is also passed on to the buffer it
// replaced, so the process's own output (a terminal, the service journal)
// still sees everything.
//
// Any thread may write. Each write is handled whole under one lock and its
// pieces are emitted in order before the next write starts, so pieces of
// different threads never tear or overtake each other; with a queued
// connection the receiver sees them in that same order.
class Q_DebugStream : public QObject, public std::basic_streambuf<char>
{
    Q_OBJECT

public:
    explicit Q_DebugStream(std::ostream &stream, QObject *parent = nullptr);
    // Gives the stream its previous buffer back.
    ~Q_DebugStream() override;

    Q_DebugStream(const Q_DebugStream &) = delete;
    Q_DebugStream &operator=(const Q_DebugStream &) = delete;

signals:
    void updateText(const QString &text);

protected:
    int_type overflow(int_type character) override;
    std::streamsize xsputn(const char *text, std::streamsize count) override;
    int sync() override;

private:
    void emitRun(const char *text, int count);

    std::ostream &m_stream;
    std::streambuf *m_previous;
    // Recursive: a Qt message raised while a write is handled comes back
    // through the message handler to this stream on the same thread.
    std::recursive_mutex m_lock;
};
