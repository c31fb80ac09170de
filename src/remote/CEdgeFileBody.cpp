/*
 * Builds the upload body on demand in layers: the JSON frame's prefix and suffix around an outer
 * Base64, which encodes the CBOR map of a head, the Base64 of the file range and a tail. The
 * constructor fixes every size, so readData can serve any position by mapping it down through both
 * encodings and reading only the file bytes that window needs. openBody must succeed before any
 * read.
 */
#include "remote/CEdgeFileBody.h"

#include <algorithm>
#include <cstring>

namespace {

// Read by the network layer in windows of at most this much body.
constexpr qint64 WindowBytes = 256 * 1024;

// Copies bytes [from, to) of part; callers keep both bounds inside part.
void append(QByteArray &out, const QByteArray &part, qint64 from, qint64 to)
{
    out.append(part.constData() + from, int(to - from));
}

} // namespace

// Every size comes from length alone, before the file is opened, so size() is known without
// reading any data.
CEdgeFileBody::CEdgeFileBody(const QString &path, qint64 offset, qint64 length, const QString &messageName,
                             const QString &vesselId, const QString &topic, const QString &key, QObject *parent)
    : QIODevice(parent)
    , m_file(path)
    , m_offset(offset)
    , m_length(length)
    , m_head(remote::hyxDataHead(length))
    , m_tail(remote::hyxDataTail(messageName, vesselId))
    , m_frame(remote::edgeBodyFrame(topic, key))
    , m_innerSize(m_head.size() + remote::base64Length(length) + m_tail.size())
    , m_outerSize(remote::base64Length(m_innerSize))
    , m_total(m_frame.prefix.size() + m_outerSize + m_frame.suffix.size())
{
}

bool CEdgeFileBody::openBody()
{
    if (!m_file.open(QIODevice::ReadOnly)) {
        setErrorString(m_file.errorString());
        return false;
    }
    // The queued range must still lie wholly inside the file, or size() would promise bytes that
    // cannot be read.
    if (m_file.size() < m_offset + m_length) {
        setErrorString(QStringLiteral("the file is shorter than when it was queued"));
        return false;
    }
    return open(QIODevice::ReadOnly);
}

bool CEdgeFileBody::fileBase64(qint64 from, qint64 to, QByteArray &out)
{
    // Whole groups of three file bytes encode on their own.
    const qint64 firstByte = from / 4 * 3;
    // Example: Base64 chars [5, 10) lie in groups 1 and 2, so file bytes [3, 9) are read; they
    // encode to chars 4..11, and skipping 1 leaves chars 5..9. Capping at m_length means only the
    // file's real last group carries padding.
    const qint64 endByte = std::min(m_length, (to + 3) / 4 * 3);
    if (!m_file.seek(m_offset + firstByte))
        return false;
    const QByteArray bytes = m_file.read(endByte - firstByte);
    if (bytes.size() != endByte - firstByte)
        return false; // shortened while it was sent
    const QByteArray encoded = bytes.toBase64();
    const qint64 skip = from - from / 4 * 4;
    append(out, encoded, skip, skip + (to - from));
    return true;
}

bool CEdgeFileBody::innerBytes(qint64 from, qint64 to, QByteArray &out)
{
    const qint64 head = m_head.size();
    const qint64 data = remote::base64Length(m_length);
    // The map is the head, then the file's Base64, then the tail; each part that overlaps [from,
    // to) adds its slice, in that order.
    if (from < head)
        append(out, m_head, from, std::min(to, head));
    if (to > head && from < head + data
        && !fileBase64(std::max(from, head) - head, std::min(to, head + data) - head, out))
        return false;
    if (to > head + data)
        append(out, m_tail, std::max(from, head + data) - head - data, to - head - data);
    return true;
}

qint64 CEdgeFileBody::readData(char *data, qint64 maxSize)
{
    const qint64 prefix = m_frame.prefix.size();
    qint64 done = 0;
    qint64 at = pos();
    while (done < maxSize && at < m_total) {
        const qint64 want = std::min(maxSize - done, WindowBytes);
        QByteArray piece;
        if (at < prefix) {
            append(piece, m_frame.prefix, at, std::min(prefix, at + want));
        } else if (at < prefix + m_outerSize) {
            const qint64 from = at - prefix;
            const qint64 to = std::min(m_outerSize, from + want);
            // The Base64 groups that cover [from, to), from whole groups of
            // three bytes of the map.
            const qint64 innerFrom = from / 4 * 3;
            // The same group mapping as for the file, one level up; capping at m_innerSize gives
            // the last outer group the padding the whole map would have.
            const qint64 innerTo = std::min(m_innerSize, (to + 3) / 4 * 3);
            QByteArray inner;
            if (!innerBytes(innerFrom, innerTo, inner)) {
                setErrorString(QStringLiteral("%1 changed while it was sent").arg(m_file.fileName()));
                // Bytes already copied are returned first; the error then shows as -1 on the next
                // read.
                return done > 0 ? done : -1;
            }
            const QByteArray outer = inner.toBase64();
            const qint64 skip = from - from / 4 * 4;
            append(piece, outer, skip, skip + (to - from));
        } else {
            const qint64 from = at - prefix - m_outerSize;
            append(piece, m_frame.suffix, from, std::min<qint64>(m_frame.suffix.size(), from + want));
        }
        std::memcpy(data + done, piece.constData(), size_t(piece.size()));
        done += piece.size();
        at += piece.size();
    }
    return done;
}
