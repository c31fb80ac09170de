#include "diag/MetricsRequest.h"

#include <cstring>

namespace diag::http {

namespace {

// RFC 9110's token characters: what a method and a header name are made of.
bool isTokenChar(char c)
{
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return true;
    return c != '\0' && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool isToken(std::string_view text)
{
    if (text.empty())
        return false;
    for (const char c : text)
        if (!isTokenChar(c))
            return false;
    return true;
}

// A request target in origin form ("/metrics?x") or absolute form
// ("http://127.0.0.1:9464/metrics"): visible ASCII only.
bool isTarget(std::string_view target)
{
    if (target.empty() || (target.front() != '/' && target.substr(0, 7) != "http://" && target.substr(0, 8) != "https://"))
        return false;
    for (const char c : target)
        if (c <= ' ' || c == 0x7f || static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// The path of a target, without its query, and with the scheme and
// authority of the absolute form taken off.
std::string_view pathOf(std::string_view target)
{
    if (target.substr(0, 7) == "http://" || target.substr(0, 8) == "https://") {
        const std::size_t authority = target.find("//") + 2;
        const std::size_t slash = target.find('/', authority);
        target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
    }
    return target.substr(0, target.find_first_of("?#"));
}

// The lines of the head, each without its line end: CR LF, or a bare LF.
template <typename Each>
bool forEachLine(std::string_view head, Each each)
{
    while (!head.empty()) {
        const std::size_t lf = head.find('\n');
        std::string_view line = head.substr(0, lf);
        head = lf == std::string_view::npos ? std::string_view() : head.substr(lf + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!each(line))
            return false;
    }
    return true;
}

// "Name: value": a token, the colon at once, no CR or NUL in the value. A
// line that begins with a blank would continue the one before (obsolete
// folding), which a server must refuse or unfold: refused.
bool isHeaderLine(std::string_view line)
{
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || !isToken(line.substr(0, colon)))
        return false;
    for (const char c : line.substr(colon + 1))
        if (c == '\r' || c == '\0')
            return false;
    return true;
}

const char *reasonPhrase(EAnswer answer)
{
    switch (answer) {
    case EAnswer::Metrics:
    case EAnswer::MetricsHead: return "200 OK";
    case EAnswer::BadRequest: return "400 Bad Request";
    case EAnswer::NotFound: return "404 Not Found";
    case EAnswer::MethodNotAllowed: return "405 Method Not Allowed";
    case EAnswer::HeadTooLarge: return "431 Request Header Fields Too Large";
    case EAnswer::VersionNotSupported: return "505 HTTP Version Not Supported";
    case EAnswer::Busy: return "503 Service Unavailable";
    }
    return "500 Internal Server Error";
}

const char *errorText(EAnswer answer)
{
    switch (answer) {
    case EAnswer::BadRequest: return "Not an HTTP/1.x request.\n";
    case EAnswer::NotFound: return "Not found: the traffic counters are at /metrics.\n";
    case EAnswer::MethodNotAllowed: return "Only GET and HEAD are answered here.\n";
    case EAnswer::HeadTooLarge: return "The request head is larger than 8 KB.\n";
    case EAnswer::VersionNotSupported: return "Only HTTP/1.0 and HTTP/1.1 are answered here.\n";
    case EAnswer::Busy: return "Too many clients at once; try again.\n";
    case EAnswer::Metrics:
    case EAnswer::MetricsHead: break;
    }
    return "";
}

} // namespace

std::size_t headEnd(std::string_view received)
{
    const std::size_t crlf = received.find("\r\n\r\n");
    const std::size_t lf = received.find("\n\n");
    if (crlf == std::string_view::npos && lf == std::string_view::npos)
        return std::string_view::npos;
    if (lf == std::string_view::npos || (crlf != std::string_view::npos && crlf < lf))
        return crlf + 4;
    return lf + 2;
}

EAnswer classify(std::string_view head)
{
    // A client may send empty lines before the request line.
    while (!head.empty() && (head.front() == '\r' || head.front() == '\n'))
        head.remove_prefix(1);
    const std::size_t lineEnd = head.find('\n');
    if (lineEnd == std::string_view::npos)
        return EAnswer::BadRequest;
    std::string_view requestLine = head.substr(0, lineEnd);
    if (!requestLine.empty() && requestLine.back() == '\r')
        requestLine.remove_suffix(1);

    // method SP request-target SP HTTP-version: single blanks, nothing more.
    const std::size_t first = requestLine.find(' ');
    const std::size_t second = first == std::string_view::npos ? first : requestLine.find(' ', first + 1);
    if (second == std::string_view::npos || requestLine.find(' ', second + 1) != std::string_view::npos)
        return EAnswer::BadRequest;
    const std::string_view method = requestLine.substr(0, first);
    const std::string_view target = requestLine.substr(first + 1, second - first - 1);
    const std::string_view version = requestLine.substr(second + 1);
    if (!isToken(method) || !isTarget(target) || version.size() != 8 || version.substr(0, 5) != "HTTP/"
        || version[6] != '.' || version[5] < '0' || version[5] > '9' || version[7] < '0' || version[7] > '9')
        return EAnswer::BadRequest;
    if (!forEachLine(head.substr(lineEnd + 1), [](std::string_view line) { return line.empty() || isHeaderLine(line); }))
        return EAnswer::BadRequest;
    if (version != "HTTP/1.1" && version != "HTTP/1.0")
        return EAnswer::VersionNotSupported;

    // The path first: another path is not there for any method.
    if (pathOf(target) != MetricsPath)
        return EAnswer::NotFound;
    if (method == "GET")
        return EAnswer::Metrics;
    if (method == "HEAD")
        return EAnswer::MetricsHead;
    return EAnswer::MethodNotAllowed;
}

std::string response(EAnswer answer, const std::string &body, const char *contentType)
{
    const bool metrics = answer == EAnswer::Metrics || answer == EAnswer::MetricsHead;
    const std::string text = metrics ? std::string() : std::string(errorText(answer));
    const std::string &content = metrics ? body : text;
    std::string out = std::string("HTTP/1.1 ") + reasonPhrase(answer) + "\r\n";
    out += std::string("Content-Type: ") + (metrics ? contentType : "text/plain; charset=utf-8") + "\r\n";
    out += "Content-Length: " + std::to_string(content.size()) + "\r\n";
    if (answer == EAnswer::MethodNotAllowed)
        out += "Allow: GET, HEAD\r\n";
    out += "Connection: close\r\n\r\n";
    if (answer != EAnswer::MetricsHead)
        out += content;
    return out;
}

} // namespace diag::http
