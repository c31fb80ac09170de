#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The few rules of HTTP/1.x the metrics endpoint needs, over bytes: where a
// request's head ends, what the endpoint makes of it, and the response it
// sends. The socket is CMetricsEndpoint's.
namespace diag::http {

// The largest request head the endpoint reads; a scraper sends a few hundred
// bytes.
constexpr std::size_t MaxRequestHead = 8 * 1024;
// The one path the endpoint serves.
constexpr const char *MetricsPath = "/metrics";

enum class EAnswer {
    Metrics,          // 200 with the exposition
    MetricsHead,      // 200, the same head without the body (HEAD)
    BadRequest,       // 400: no request line or header lines that HTTP/1.x reads
    NotFound,         // 404: another path
    MethodNotAllowed, // 405: another method on the path; Allow says which
    HeadTooLarge,     // 431: no end of the head within MaxRequestHead
    VersionNotSupported, // 505: not HTTP/1.0 or HTTP/1.1
    Busy,             // 503: too many clients at once
};

// Where the head in what has arrived ends (after its empty line, "\r\n\r\n"
// or the bare "\n\n" that hand-typed requests send); npos while it has not.
std::size_t headEnd(std::string_view received);

// What to answer a complete head (up to headEnd).
EAnswer classify(std::string_view head);

// The whole response to send before closing: status line, headers with
// Content-Length and "Connection: close", then the body. body is the
// exposition for Metrics and MetricsHead (whose length the head gives), and
// ignored for the others, which carry a short text of their own.
std::string response(EAnswer answer, const std::string &body, const char *contentType);

} // namespace diag::http
