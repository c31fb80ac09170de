/*
 * Parses and builds the "$ORHYX" sentences of the disk task: 753 disk usage, 757 report request,
 * 754 report, 758 hand-over, and file sizes. Parsing goes through body, which cuts the datagram at
 * a zero byte and drops the first two comma fields. afterAddress then checks the sounder address,
 * and fields splits the rest into a fixed count. Any missing piece makes the result absent, or a
 * syntax error for 753.
 */
#include "disk/DiskSentences.h"

#include "protocol/SounderAddress.h"

#include <QList>

#include <cctype>

namespace disk {

namespace {

// The text after "$ORHYX,<id>,". A datagram is text: it ends at a zero byte.
std::optional<QByteArray> body(const QByteArray &bytes)
{
    // Bytes after the first zero byte are ignored.
    const int zero = bytes.indexOf('\0');
    const QByteArray datagram = zero < 0 ? bytes : bytes.left(zero);
    const int first = datagram.indexOf(',');
    if (first < 0)
        return std::nullopt;
    const int second = datagram.indexOf(',', first + 1);
    if (second < 0)
        return std::nullopt;
    // For "$ORHYX,758,0000002a", the body is "0000002a".
    return datagram.mid(second + 1);
}

// The text after the sounder address "type_serial" and its ":" or ",";
// absent when the address or its separator is missing.
std::optional<QByteArray> afterAddress(const QByteArray &datagram)
{
    const std::optional<QByteArray> text = body(datagram);
    if (!text)
        return std::nullopt;
    int end = -1;
    // The address ends at the first ':' or ','.
    for (int i = 0; i < text->size(); ++i) {
        if (text->at(i) == ':' || text->at(i) == ',') {
            end = i;
            break;
        }
    }
    if (end < 0)
        return std::nullopt;
    const QByteArray address = text->left(end);
    if (!protocol::parseSounderAddress(std::string_view(address.constData(), std::size_t(address.size()))))
        return std::nullopt;
    return text->mid(end + 1);
}

// Fields separated by ","; the last must be ended by ",", "\n" or "\r".
// Absent when fewer than count fields are there.
std::optional<QList<QByteArray>> fields(const QByteArray &text, int count)
{
    QList<QByteArray> out;
    int start = 0;
    // Only the last field may end at a line break, so a newline inside an earlier field stays part
    // of it. Text after the last field is ignored. For example, "a,b\n" with two fields gives "a"
    // and "b", but "a,b" gives nothing.
    for (int n = 0; n < count; ++n) {
        const bool last = n == count - 1;
        int end = -1;
        for (int i = start; i < text.size(); ++i) {
            const char c = text.at(i);
            if (c == ',' || (last && (c == '\n' || c == '\r'))) {
                end = i;
                break;
            }
        }
        if (end < 0)
            return std::nullopt;
        out.append(text.mid(start, end - start));
        start = end + 1;
    }
    return out;
}

QString textField(const QByteArray &field)
{
    // The empty-field check in parseDiskUsage tests the raw field, not this "Not Defined" text.
    return field.isEmpty() ? QStringLiteral("Not Defined") : QString::fromLatin1(field);
}

} // namespace

QByteArray boundedRequest(const QByteArray &datagram)
{
    return datagram.left(RequestMax);
}

std::optional<int> sentenceId(const QByteArray &datagram)
{
    // The id lies between the first comma and the next comma or line end, so "$ORHYX,757\r\n"
    // gives 757. An empty or non-numeric id is absent.
    const int first = datagram.indexOf(',');
    if (first < 0)
        return std::nullopt;
    int end = first + 1;
    while (end < datagram.size() && datagram.at(end) != ',' && datagram.at(end) != '\n' && datagram.at(end) != '\r')
        ++end;
    bool ok = false;
    const int id = datagram.mid(first + 1, end - first - 1).toInt(&ok);
    return ok ? std::optional<int>(id) : std::nullopt;
}

std::optional<tagFileSizes> parseFileSizes(const QByteArray &datagram)
{
    const std::optional<QByteArray> rest = afterAddress(datagram);
    if (!rest)
        return std::nullopt;
    const std::optional<QList<QByteArray>> f = fields(*rest, 2);
    if (!f)
        return std::nullopt;
    bool ok1 = false, ok2 = false;
    tagFileSizes sizes;
    sizes.first = f->at(0).trimmed().toULongLong(&ok1);
    sizes.second = f->at(1).trimmed().toULongLong(&ok2);
    if (!ok1 || !ok2)
        return std::nullopt;
    return sizes;
}

bool fileTooLarge(const tagFileSizes &sizes, std::uint64_t maximum)
{
    // A maximum of 0 selects the default. A first size of 0 is never too large.
    if (maximum == 0)
        maximum = DefaultMaxFileSize;
    return sizes.first > 0 && (sizes.first > maximum || sizes.second > maximum);
}

tagDiskUsage parseDiskUsage(const QByteArray &datagram)
{
    tagDiskUsage usage;
    const std::optional<QByteArray> rest = afterAddress(datagram);
    const std::optional<QList<QByteArray>> f = rest ? fields(*rest, 7) : std::nullopt;
    if (!f)
        return usage; // SyntaxError

    tagDiskStat &r = usage.record;
    r.root = textField(f->at(0));
    r.label = textField(f->at(1));
    bool numbers = true;
    const auto integer = [&numbers](const QByteArray &text) {
        bool ok = false;
        const int v = text.trimmed().toInt(&ok);
        numbers = numbers && ok;
        return ok ? v : 0;
    };
    const auto real = [&numbers](const QByteArray &text) {
        bool ok = false;
        const double v = text.trimmed().toDouble(&ok);
        // A value that is not a finite number is no size at all.
        ok = ok && v == v && v < 1e300 && v > -1e300;
        numbers = numbers && ok;
        return ok ? v : 0.0;
    };
    r.state = integer(f->at(2));
    r.full = integer(f->at(3));
    r.limit = real(f->at(4));
    r.free = real(f->at(5));
    r.total = real(f->at(6));
    // Valid means all five numbers parsed, the root and label are non-empty, state and full are at
    // most 2, and limit, free and total are all non-zero.
    const bool valid = numbers && !f->at(0).isEmpty() && !f->at(1).isEmpty() && r.state <= 2 && r.full <= 2
                       && r.limit != 0.0 && r.free != 0.0 && r.total != 0.0;
    usage.result = valid ? tagDiskUsage::EResult::Valid : tagDiskUsage::EResult::Invalid;
    return usage;
}

QByteArray diskReport(const DiskTable &table)
{
    // The count of entries comes first, then seven fields per entry, each ended by ",". Sizes have
    // two decimals.
    QString text = QString::asprintf("$ORHYX,754,%d,", int(table.size()));
    for (const auto &entry : table) {
        const tagDiskStat &d = entry.second;
        text += d.root + QLatin1Char(',') + d.label + QLatin1Char(',')
                + QString::asprintf("%d,%d,%.2f,%.2f,%.2f,", d.state, d.full, d.limit, d.free, d.total);
    }
    text += QStringLiteral("\n\r");
    // Every backslash becomes '/', so "D:\" is reported as "D:/". This is why onDiskUsage maps
    // incoming roots back through tableRootFor.
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return text.toLatin1();
}

QByteArray handOverSentence(std::uint32_t handle)
{
    // The handle is written as eight lowercase hex digits with zero padding, so 42 becomes
    // "0000002a".
    return QByteArray("$ORHYX,758,") + QByteArray::number(handle, 16).rightJustified(8, '0');
}

std::optional<std::uint32_t> parseHandOver(const QByteArray &datagram)
{
    const std::optional<QByteArray> text = body(datagram);
    // The first eight characters of the body must all be hex digits. Anything after them is
    // ignored.
    if (!text || text->size() < 8)
        return std::nullopt;
    const QByteArray hex = text->left(8);
    for (char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    bool ok = false;
    // Eight hex digits always fit in 32 bits.
    const std::uint32_t handle = hex.toUInt(&ok, 16);
    return ok ? std::optional<std::uint32_t>(handle) : std::nullopt;
}

} // namespace disk
