#pragma once

#include "remote/EdgeMessage.h"

#include <QFile>
#include <QIODevice>

// The request body of a file upload, made as it is read: the JSON frame, and
// between its halves the Base64 of the CBOR map whose "Data" is the Base64 of
// the file. Only a small window of the file is in memory at a time, so a file
// of gigabytes goes out in the memory of a few hundred kilobytes. Random
// access, with its size known beforehand, so that the network layer streams
// it rather than buffering it and can start it again after a failed attempt.
class CEdgeFileBody : public QIODevice
{
    Q_OBJECT

public:
    // length bytes of the file from offset; the message as the uploader names it.
    CEdgeFileBody(const QString &path, qint64 offset, qint64 length, const QString &messageName,
                  const QString &vesselId, const QString &topic, const QString &key, QObject *parent = nullptr);

    // Opens the file for reading and this device read-only; false (with the
    // reason in errorString()) when the file cannot be read.
    bool openBody();

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_total; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    // Bytes [from, to) of the CBOR map; false when the file no longer has them.
    bool innerBytes(qint64 from, qint64 to, QByteArray &out);
    bool fileBase64(qint64 from, qint64 to, QByteArray &out);

    QFile m_file;
    qint64 m_offset;
    qint64 m_length;
    QByteArray m_head;
    QByteArray m_tail;
    remote::tagBodyFrame m_frame;
    qint64 m_innerSize;
    qint64 m_outerSize;
    qint64 m_total;
};
