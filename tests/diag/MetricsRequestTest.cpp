// What the metrics endpoint makes of a request head, over bytes: where the
// head ends, which answer it gets, and the response it sends.
#include "diag/MetricsRequest.h"

#include <gtest/gtest.h>

#include <string>

namespace metrics_request_test {

using namespace diag::http;

// The end is the offset just past the empty line, where a body would start. In the CR LF case the
// 23-byte request line and the 9-byte Host line end at 32, and the closing CR LF brings it to 34;
// in the mixed case the bare LF pair ends at 16, before the later CR LF pair.
TEST(MetricsRequest, TheHeadEndsAtItsEmptyLine)
{
    // A head still missing its empty line gives npos, so a caller keeps reading rather than
    // classifying a partial head.
    const struct
    {
        const char *legend;
        std::string received;
        std::size_t end;
    } cases[] = {
        {"CR LF", "GET /metrics HTTP/1.1\r\nHost: x\r\n\r\nrest", 34},
        {"bare LF", "GET /metrics HTTP/1.0\n\n", 23},
        {"the earlier of both", "GET / HTTP/1.0\n\n\r\n\r\n", 16},
        {"not yet", "GET /metrics HTTP/1.1\r\nHost: x\r\n", std::string::npos},
        {"a lone CR LF CR", "GET /metrics HTTP/1.1\r\n\r", std::string::npos},
        {"nothing", "", std::string::npos},
    };
    // The legend names the failing case, since several cases share the same request line.
    for (const auto &c : cases)
        EXPECT_EQ(headEnd(c.received), c.end) << c.legend;
}

// The cases fix the order of the checks. A target other than /metrics is NotFound even under POST,
// while POST on /metrics is MethodNotAllowed, so the path is judged before the method. Methods
// match case-sensitively, so "get" is an unknown method, not a malformed line.
TEST(MetricsRequest, EachHeadGetsItsAnswer)
{
    const struct
    {
        const char *legend;
        std::string head;
        // One answer per head; classify gets the whole head up to and including its empty line.
        EAnswer answer;
    } cases[] = {
        {"a scraper's GET", "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1:9464\r\nAccept: text/plain\r\n\r\n",
         EAnswer::Metrics},
        {"HTTP/1.0 without headers", "GET /metrics HTTP/1.0\r\n\r\n", EAnswer::Metrics},
        {"bare line ends", "GET /metrics HTTP/1.1\nHost: x\n\n", EAnswer::Metrics},
        {"an empty line before the request", "\r\nGET /metrics HTTP/1.1\r\n\r\n", EAnswer::Metrics},
        {"a query", "GET /metrics?name[]=x HTTP/1.1\r\n\r\n", EAnswer::Metrics},
        {"absolute form", "GET http://127.0.0.1:9464/metrics HTTP/1.1\r\n\r\n", EAnswer::Metrics},
        {"an empty header value", "GET /metrics HTTP/1.1\r\nX-Empty:\r\n\r\n", EAnswer::Metrics},
        {"HEAD", "HEAD /metrics HTTP/1.1\r\n\r\n", EAnswer::MetricsHead},
        {"the root", "GET / HTTP/1.1\r\n\r\n", EAnswer::NotFound},
        {"a longer path", "GET /metrics/x HTTP/1.1\r\n\r\n", EAnswer::NotFound},
        {"a trailing slash", "GET /metrics/ HTTP/1.1\r\n\r\n", EAnswer::NotFound},
        {"a percent-encoded path is another path", "GET /%6detrics HTTP/1.1\r\n\r\n", EAnswer::NotFound},
        {"a path without its slash", "GET metrics HTTP/1.1\r\n\r\n", EAnswer::BadRequest},
        {"absolute form, another path", "GET http://127.0.0.1/ HTTP/1.1\r\n\r\n", EAnswer::NotFound},
        {"another method elsewhere", "POST /other HTTP/1.1\r\n\r\n", EAnswer::NotFound},
        {"POST", "POST /metrics HTTP/1.1\r\nContent-Length: 3\r\n\r\n", EAnswer::MethodNotAllowed},
        {"DELETE", "DELETE /metrics HTTP/1.1\r\n\r\n", EAnswer::MethodNotAllowed},
        {"methods are case-sensitive", "get /metrics HTTP/1.1\r\n\r\n", EAnswer::MethodNotAllowed},
        {"HTTP/2 as a line", "GET /metrics HTTP/2.0\r\n\r\n", EAnswer::VersionNotSupported},
        {"HTTP/0.9's bare line", "GET /metrics\r\n\r\n", EAnswer::BadRequest},
        {"no version digits", "GET /metrics HTTP/x.y\r\n\r\n", EAnswer::BadRequest},
        {"lower-case version", "GET /metrics http/1.1\r\n\r\n", EAnswer::BadRequest},
        {"two blanks", "GET  /metrics HTTP/1.1\r\n\r\n", EAnswer::BadRequest},
        {"a blank too many at the end", "GET /metrics HTTP/1.1 \r\n\r\n", EAnswer::BadRequest},
        {"a tab for a blank", "GET\t/metrics HTTP/1.1\r\n\r\n", EAnswer::BadRequest},
        {"a control byte in the target", std::string("GET /met\x01rics HTTP/1.1\r\n\r\n"), EAnswer::BadRequest},
        {"a byte above ASCII in the target", "GET /m\xc3\xa9trics HTTP/1.1\r\n\r\n", EAnswer::BadRequest},
        {"a NUL in the method", std::string("G\0T /metrics HTTP/1.1\r\n\r\n", 25), EAnswer::BadRequest},
        {"a header without a colon", "GET /metrics HTTP/1.1\r\nHost\r\n\r\n", EAnswer::BadRequest},
        {"a blank before the colon", "GET /metrics HTTP/1.1\r\nHost : x\r\n\r\n", EAnswer::BadRequest},
        {"a folded header line", "GET /metrics HTTP/1.1\r\nX-A: 1\r\n  2\r\n\r\n", EAnswer::BadRequest},
        {"a lone CR in a header", "GET /metrics HTTP/1.1\r\nX-A: 1\r2\r\n\r\n", EAnswer::BadRequest},
        {"nothing but empty lines", "\r\n\r\n", EAnswer::BadRequest},
        {"not HTTP at all", "$ORHYX,71,1,2,\n\n", EAnswer::BadRequest},
    };
    // Each head already ends with its empty line, as headEnd would have cut it.
    for (const auto &c : cases)
        EXPECT_EQ(classify(c.head), c.answer) << c.legend;
}

// The length always that of the body the answer stands for; HEAD sends the
// head of GET and no body; 405 names what is allowed.
TEST(MetricsRequest, ResponsesSayTheirLengthAndClose)
{
    // Any body in exposition form will do; only its bytes and size are compared.
    const std::string body = "# HELP x y\n# TYPE x counter\nx 1\n";
    // Content-Length is counted from the body passed in: the 33 bytes here give "Content-Length:
    // 33".
    const std::string ok = response(EAnswer::Metrics, body, "text/plain; version=0.0.4; charset=utf-8");
    EXPECT_EQ(ok, "HTTP/1.1 200 OK\r\nContent-Type: text/plain; version=0.0.4; charset=utf-8\r\nContent-Length: "
                  + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    const std::string head = response(EAnswer::MetricsHead, body, "text/plain; version=0.0.4; charset=utf-8");
    // HEAD keeps GET's Content-Length for the body it leaves out, so its text is the 200 response
    // with the last body.size() bytes cut off.
    EXPECT_EQ(head, ok.substr(0, ok.size() - body.size()));

    // Each answer that is not the metrics, with the exact status line it must begin with.
    const struct
    {
        EAnswer answer;
        const char *statusLine;
    } errors[] = {
        {EAnswer::BadRequest, "HTTP/1.1 400 Bad Request\r\n"},
        {EAnswer::NotFound, "HTTP/1.1 404 Not Found\r\n"},
        {EAnswer::MethodNotAllowed, "HTTP/1.1 405 Method Not Allowed\r\n"},
        {EAnswer::HeadTooLarge, "HTTP/1.1 431 Request Header Fields Too Large\r\n"},
        {EAnswer::VersionNotSupported, "HTTP/1.1 505 HTTP Version Not Supported\r\n"},
        {EAnswer::Busy, "HTTP/1.1 503 Service Unavailable\r\n"},
    };
    for (const auto &e : errors) {
        // The metrics body and content type are passed in to show that error answers carry
        // neither; each brings its own text.
        const std::string text = response(e.answer, body, "ignored");
        // rfind from position 0 returns 0 only when the text starts with the status line.
        EXPECT_EQ(text.rfind(e.statusLine, 0), 0u) << text;
        const std::size_t split = text.find("\r\n\r\n");
        ASSERT_NE(split, std::string::npos);
        const std::string content = text.substr(split + 4);
        // Every error carries a short body of its own, not an empty one.
        EXPECT_FALSE(content.empty()) << e.statusLine;
        EXPECT_EQ(content.find("# HELP"), std::string::npos) << "the metrics only with 200";
        // The length is checked against the error body actually sent, not the metrics body that
        // was passed in.
        EXPECT_NE(text.find("\r\nContent-Length: " + std::to_string(content.size()) + "\r\n"), std::string::npos) << text;
        EXPECT_NE(text.find("\r\nConnection: close\r\n"), std::string::npos) << text;
        // The Allow header appears exactly when the answer is 405, and under no other status.
        EXPECT_EQ(text.find("\r\nAllow: GET, HEAD\r\n") != std::string::npos, e.answer == EAnswer::MethodNotAllowed)
            << text;
    }
}

} // namespace metrics_request_test
