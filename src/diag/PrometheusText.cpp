#include "diag/PrometheusText.h"

#include <array>

namespace diag {

namespace {

// The drop reasons as label values: the log line's words, but in the
// snake case monitoring queries are written in.
const char *reasonLabel(EDrop reason)
{
    switch (reason) {
    case EDrop::Malformed: return "malformed";
    case EDrop::UnknownId: return "unknown_id";
    case EDrop::Refused: return "refused";
    case EDrop::SendFailure: return "send_failure";
    }
    return "other";
}

// One of the three tables: how its families are named and labelled.
struct tagTable
{
    const char *prefix; // "corvane_", "corvane_peer_", ...
    const char *label;  // "port", "peer", "sentence"
    const char *what;   // "input port", ... for the help texts
    const std::vector<tagTrafficRow> *rows;
};

// One count of a row as a family: its name after the table's prefix, what
// it counts, and how to read it from a row.
struct tagFamily
{
    const char *name;
    const char *help;
    std::uint64_t (*value)(const tagTrafficCounts &);
};

const std::array<tagFamily, 5> PlainFamilies = {{
    {"datagrams_received_total", "Datagrams received", [](const tagTrafficCounts &c) { return c.received; }},
    {"datagrams_relayed_total",
     "Datagrams received that were relayed or answered (at least one datagram sent while handling them)",
     [](const tagTrafficCounts &c) { return c.relayed; }},
    {"bytes_received_total", "Bytes of the datagrams received", [](const tagTrafficCounts &c) { return c.bytesIn; }},
    {"datagrams_sent_total", "Datagrams sent while handling the datagrams received",
     [](const tagTrafficCounts &c) { return c.sent; }},
    {"bytes_sent_total", "Bytes sent while handling the datagrams received",
     [](const tagTrafficCounts &c) { return c.bytesOut; }},
}};

void appendHeader(std::string &out, const std::string &name, const std::string &help)
{
    out += "# HELP " + name + " " + escapeHelp(help) + "\n";
    out += "# TYPE " + name + " counter\n";
}

void appendSample(std::string &out, const std::string &name, const std::string &labels, std::uint64_t value)
{
    out += name;
    if (!labels.empty())
        out += "{" + labels + "}";
    out += " " + std::to_string(value) + "\n";
}

std::string labelPair(const char *name, std::string_view value)
{
    return std::string(name) + "=\"" + escapeLabelValue(value) + "\"";
}

void appendTable(std::string &out, const tagTable &table)
{
    for (const tagFamily &family : PlainFamilies) {
        const std::string name = table.prefix + std::string(family.name);
        appendHeader(out, name, std::string(family.help) + ", by " + table.what + ".");
        for (const tagTrafficRow &row : *table.rows)
            appendSample(out, name, labelPair(table.label, row.label), family.value(row.counts));
    }
    // Every reason of every row, zeros too: a series that appears only at
    // its first drop cannot be told from one that was never scraped.
    const std::string dropped = table.prefix + std::string("datagrams_dropped_total");
    appendHeader(out, dropped,
                 std::string("Datagrams received that went no further, by ") + table.what
                     + " and reason (malformed, unknown_id, refused, send_failure).");
    for (const tagTrafficRow &row : *table.rows)
        for (std::size_t i = 0; i < DropReasons; ++i)
            appendSample(out, dropped,
                         labelPair(table.label, row.label) + "," + labelPair("reason", reasonLabel(EDrop(i))),
                         row.counts.dropped[i]);
}

template <typename Escape>
std::string escaped(std::string_view text, Escape escapeOne)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
        escapeOne(out, c);
    return out;
}

} // namespace

std::string escapeLabelValue(std::string_view value)
{
    return escaped(value, [](std::string &out, char c) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        default: out += c;
        }
    });
}

std::string escapeHelp(std::string_view text)
{
    return escaped(text, [](std::string &out, char c) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        default: out += c;
        }
    });
}

std::string prometheusText(const tagTrafficSnapshot &traffic, const std::optional<tagCaptureCounts> &capture)
{
    std::string out;
    // Peers see every datagram the ports do, and those of a port not
    // counted: the peer families are the ones to sum for a total.
    appendTable(out, {"corvane_", "port", "input port", &traffic.ports});
    appendTable(out, {"corvane_peer_", "peer", "peer address (\"other\" once the table of 64 is full)",
                      &traffic.peers});
    appendTable(out, {"corvane_sentence_", "sentence",
                      "sentence id (\"#PU\", \"$R\", \"unknown kind\" ... for datagrams that are no sentence)",
                      &traffic.sentences});

    const struct
    {
        const char *name;
        const char *help;
        std::uint64_t value;
    } own[] = {
        {"corvane_own_datagrams_sent_total",
         "Datagrams sent that answer nothing received: timers, start-up, shutdown, other threads.", traffic.own.sent},
        {"corvane_own_bytes_sent_total", "Bytes of the datagrams sent that answer nothing received.",
         traffic.own.bytesOut},
        {"corvane_own_send_failures_total", "Sends that answer nothing received and failed.",
         traffic.own.dropped[std::size_t(EDrop::SendFailure)]},
    };
    for (const auto &family : own) {
        appendHeader(out, family.name, family.help);
        appendSample(out, family.name, {}, family.value);
    }

    if (capture) {
        const struct
        {
            const char *name;
            const char *help;
            std::uint64_t value;
        } captured[] = {
            {"corvane_capture_datagrams_written_total", "Datagrams written to the capture file.", capture->written},
            {"corvane_capture_not_captured_total",
             "Datagrams the capture could not take: its ring was full or a write failed.", capture->notCaptured},
            {"corvane_capture_rotations_total", "Times the capture file reached its size and was rotated.",
             capture->rotations},
        };
        for (const auto &family : captured) {
            appendHeader(out, family.name, family.help);
            appendSample(out, family.name, {}, family.value);
        }
    }
    return out;
}

} // namespace diag
