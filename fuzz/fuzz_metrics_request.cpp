// Request heads for the metrics endpoint, from any client on the machine:
// finding the head's end and classifying it never reads past the bytes, a
// head is classified the same whatever follows it, and every response says
// the length of what it carries and closes.
#include "FuzzSupport.h"

#include "diag/MetricsRequest.h"

#include <string>
#include <string_view>

using namespace diag::http;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view received(reinterpret_cast<const char *>(data), size);
    const std::size_t end = headEnd(received);
    if (end == std::string_view::npos)
        return 0;
    FUZZ_CHECK(end <= received.size());
    const std::string_view head = received.substr(0, end);
    // The head ends at its first empty line: found again in the head alone,
    // at the same place.
    FUZZ_CHECK(headEnd(head) == end);
    const EAnswer answer = classify(head);

    const std::string body = "x 1\n";
    const std::string text = response(answer, body, "text/plain; version=0.0.4; charset=utf-8");
    const std::size_t split = text.find("\r\n\r\n");
    FUZZ_CHECK(split != std::string::npos);
    const std::string content = text.substr(split + 4);
    const std::string headers = text.substr(0, split + 2);
    FUZZ_CHECK(headers.find("\r\nConnection: close\r\n") != std::string::npos);
    const std::size_t length = answer == EAnswer::MetricsHead ? body.size() : content.size();
    FUZZ_CHECK(headers.find("\r\nContent-Length: " + std::to_string(length) + "\r\n") != std::string::npos);
    FUZZ_CHECK((answer == EAnswer::Metrics) == (content == body));
    // The metrics only for GET or HEAD of the path, which a request line
    // begins with once any empty lines before it are skipped.
    if (answer == EAnswer::Metrics || answer == EAnswer::MetricsHead) {
        const std::size_t start = head.find_first_not_of("\r\n");
        FUZZ_CHECK(head.substr(start, 4) == (answer == EAnswer::Metrics ? "GET " : "HEAD"));
    }
    return 0;
}
