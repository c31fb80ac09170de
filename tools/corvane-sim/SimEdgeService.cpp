/*
 * Plays the vessel's edge connector as an HTTP server on loopback: each request body is decoded
 * with remote::decodeEdgeRequestBody, recorded and then answered in the way chosen for it.
 * CSession::onRequest calls tagImpl::record, which asks decide for the answer, numbers and stores
 * the arrival under the mutex and calls onArrival; the session then writes the matching reply, a
 * cut reply, a delayed reply or none at all. The settings live in atomics on CSimEdgeService and
 * are read through lambdas set in its constructor, so they can change while the server runs.
 * Stalled sessions are kept in tagImpl until stop.
 */
#include "corvane-sim/SimEdgeService.h"

#include "corvane-sim/SimHttpSession.h"

#include "remote/EdgeMessage.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <optional>
#include <thread>

namespace sim {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// A terrain collection may hold some 50 MB of files, a little under twice
// that once wrapped twice in Base64.
constexpr std::uint64_t MaxBodyBytes = 256ull * 1024 * 1024;

// The answer's head promises more than ever comes.
const std::string CutAnswer = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 100\r\n\r\ncut";

// Lowercase hex, so a payload can be compared with a file's checksum from the printed line.
std::string md5Hex(const std::string &bytes)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Md5).toHex().toStdString();
}

} // namespace

bool parseEdgeAnswer(const std::string &text, EEdgeAnswer &answer)
{
    // An exact match against edgeAnswerName, so names are lowercase and case-sensitive; on failure
    // answer keeps its old value.
    for (EEdgeAnswer candidate : {EEdgeAnswer::Ok, EEdgeAnswer::Error, EEdgeAnswer::Close, EEdgeAnswer::Stall,
                                  EEdgeAnswer::Redirect, EEdgeAnswer::Slow}) {
        if (text == edgeAnswerName(candidate)) {
            answer = candidate;
            return true;
        }
    }
    return false;
}

const char *edgeAnswerName(EEdgeAnswer answer)
{
    switch (answer) {
    case EEdgeAnswer::Ok: return "ok";
    case EEdgeAnswer::Error: return "error";
    case EEdgeAnswer::Close: return "close";
    case EEdgeAnswer::Stall: return "stall";
    case EEdgeAnswer::Redirect: return "redirect";
    case EEdgeAnswer::Slow: return "slow";
    }
    // Reached only for a value that is none of the enumerators.
    return "?";
}

namespace {

const char *answerText(const tagEdgeArrival &arrival)
{
    switch (arrival.answer) {
    // Ok and Slow report 400 when the body did not decode, as CSession sends then.
    case EEdgeAnswer::Ok: return arrival.decoded ? "200" : "400";
    case EEdgeAnswer::Error: return "500";
    case EEdgeAnswer::Close: return "closed half-way";
    case EEdgeAnswer::Stall: return "none (stalled)";
    case EEdgeAnswer::Redirect: return "307";
    case EEdgeAnswer::Slow: return arrival.decoded ? "200 (slow)" : "400 (slow)";
    }
    return "?";
}

} // namespace

std::string describeArrival(const tagEdgeArrival &arrival)
{
    // The key part is left out when the key is empty.
    std::string line = "edge upload " + std::to_string(arrival.number) + ": ";
    if (!arrival.decoded)
        line += "undecodable body of " + std::to_string(arrival.bodySize) + " bytes";
    else
        line += "topic " + arrival.topic + (arrival.key.empty() ? "" : " key " + arrival.key) + " MessageType " + arrival.messageType + " VesselID " + arrival.vesselId
                + " payload " + std::to_string(arrival.payload.size()) + " bytes md5 " + md5Hex(arrival.payload);
    return line + " answer " + answerText(arrival);
}

struct CSimEdgeService::tagImpl
{
    asio::io_context ioc;
    tcp::acceptor acceptor{ioc};
    std::thread thread;
    // Both are set by the CSimEdgeService constructor to read its atomics.
    std::function<EEdgeAnswer()> decide;
    std::function<int()> slowMs;
    mutable std::mutex mutex;
    std::vector<tagEdgeArrival> arrivals;
    std::function<void(const tagEdgeArrival &)> onArrival;
    // Holding the session's shared pointer keeps it alive, and its socket open, with no write
    // pending until stop clears the list.
    std::vector<std::shared_ptr<void>> stalled; // read, never answered, kept open

    // Decoding and decide run outside the lock, so every request uses up one fail-first count, an
    // undecodable one too. The number is taken under the lock, giving 1, 2, 3 in the order
    // arrivals are stored. The callback is copied under the lock and called after it is released,
    // so it may call arrivals() or setOnArrival without locking the non-recursive mutex twice.
    tagEdgeArrival record(const std::string &target, const std::string &body)
    {
        tagEdgeArrival arrival;
        arrival.target = target;
        arrival.bodySize = body.size();
        if (const std::optional<remote::tagEdgeUpload> upload = remote::decodeEdgeRequestBody(QByteArray::fromStdString(body))) {
            arrival.decoded = true;
            arrival.topic = upload->topic.toStdString();
            arrival.key = upload->key.toStdString();
            arrival.messageType = upload->messageType.toStdString();
            arrival.vesselId = upload->vesselId.toStdString();
            arrival.sourcePath = upload->sourcePath.toStdString();
            arrival.payload = upload->payload.toStdString();
        }
        arrival.answer = decide();
        std::function<void(const tagEdgeArrival &)> callback;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            arrival.number = static_cast<int>(arrivals.size()) + 1;
            arrivals.push_back(arrival);
            callback = onArrival;
        }
        if (callback)
            callback(arrival);
        return arrival;
    }
};

namespace {

// Reads requests of up to MaxBodyBytes through CHttpSession and answers each as its recorded
// arrival says.
class CSession : public CHttpSession<CSession>
{
public:
    CSession(tcp::socket socket, CSimEdgeService::tagImpl &impl)
        : CHttpSession(std::move(socket), MaxBodyBytes)
        , m_impl(impl)
    {
    }

    void onRequest(Request request)
    {
        const tagEdgeArrival arrival = m_impl.record(std::string(request.target()), request.body());
        switch (arrival.answer) {
        case EEdgeAnswer::Stall: {
            const std::lock_guard<std::mutex> lock(m_impl.mutex);
            m_impl.stalled.push_back(shared_from_this());
            return;
        }
        case EEdgeAnswer::Close:
            // CutAnswer's Content-Length of 100 promises more than the 3 bytes of "cut" that
            // follow. The socket is closed after the write whatever its outcome, so the client
            // sees a truncated body.
            asio::async_write(m_socket, asio::buffer(CutAnswer),
                              [self = shared_from_this()](beast::error_code, std::size_t) { self->close(); });
            return;
        case EEdgeAnswer::Error:
            // Sent whether or not the body decoded.
            answer(http::status::internal_server_error, request.keep_alive());
            return;
        case EEdgeAnswer::Ok:
            answer(arrival.decoded ? http::status::ok : http::status::bad_request, request.keep_alive());
            return;
        case EEdgeAnswer::Redirect: {
            // A 307 pointing at /elsewhere, with no body.
            Response response(http::status::temporary_redirect, 11);
            response.set(http::field::location, "/elsewhere");
            response.keep_alive(request.keep_alive());
            respond(std::move(response));
            return;
        }
        case EEdgeAnswer::Slow: {
            // The timer is captured by its own handler so it lives until the wait ends. The delay
            // is read when the request arrives. The handler ignores the error code and answers
            // however the wait ended.
            auto timer = std::make_shared<asio::steady_timer>(m_socket.get_executor(),
                                                              std::chrono::milliseconds(m_impl.slowMs()));
            const http::status status = arrival.decoded ? http::status::ok : http::status::bad_request;
            timer->async_wait([self = std::static_pointer_cast<CSession>(shared_from_this()), timer, status,
                               keepAlive = request.keep_alive()](beast::error_code) { self->answer(status, keepAlive); });
            return;
        }
        }
    }

    // The body is the status's reason phrase and a newline, e.g. "OK\n" or "Internal Server
    // Error\n".
    void answer(http::status status, bool keepAlive)
    {
        Response response(status, 11);
        response.set(http::field::content_type, "text/plain");
        response.body() = std::string(http::obsolete_reason(status)) + "\n";
        response.keep_alive(keepAlive);
        respond(std::move(response));
    }

private:
    CSimEdgeService::tagImpl &m_impl;
};

} // namespace

CSimEdgeService::CSimEdgeService()
    : m_impl(std::make_unique<tagImpl>())
{
    // Takes one from the fail-first count atomically. When another thread changed it,
    // compare_exchange_weak reloads failing and the loop retries. With a count of 2, the first two
    // calls see 2 and 1 and return Error, and the third sees 0 and returns m_answer.
    m_impl->decide = [this] {
        int failing = m_failFirst.load();
        while (failing > 0 && !m_failFirst.compare_exchange_weak(failing, failing - 1)) {
        }
        return failing > 0 ? EEdgeAnswer::Error : m_answer.load();
    };
    m_impl->slowMs = [this] { return m_slowMs.load(); };
}

// Stops before m_impl is destroyed, since the sessions and lambdas refer to it.
CSimEdgeService::~CSimEdgeService() { stop(); }

bool CSimEdgeService::start(std::uint16_t port, std::string &error)
{
    // m_port receives the port in use, which is the free port picked when 0 is asked for.
    return serveOnLoopback<CSession>(*m_impl, port, m_port, error);
}

void CSimEdgeService::stop()
{
    // The stalled sessions are dropped only when stopServing returns true.
    if (stopServing(*m_impl))
        m_impl->stalled.clear();
}

void CSimEdgeService::setOnArrival(std::function<void(const tagEdgeArrival &)> onArrival)
{
    const std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->onArrival = std::move(onArrival);
}

// A copy is taken under the lock, so the caller can read it while uploads keep arriving.
std::vector<tagEdgeArrival> CSimEdgeService::arrivals() const
{
    const std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->arrivals;
}

} // namespace sim
