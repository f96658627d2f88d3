/*
 * Sends hand-written HTTP requests to the daemon's port and compares the status of each answer,
 * from a completed WebSocket upgrade (101) to the refusals.
 */
#include "harness.hpp"
#include "raw.hpp"

namespace mgd::testing {
namespace {

// A complete set of upgrade headers without the closing blank line, so each request can add more
// headers before its final "\r\n".
constexpr const char* ws_headers = "Connection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Version: 13\r\n"
                                   "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";

TEST(Http, RequestsThatDoNotOpenTheWebSocketAreRefused) {
    Daemon d;
    struct Case {
        const char* name;
        std::string request;
        int status;
    };
    const std::string host = "Host: 127.0.0.1\r\n";
    // Several refusals carry valid upgrade headers so that a single thing is wrong: the path
    // (404), the method (405) or HTTP/1.0 (426). Faulty upgrade headers give 400. The accepted
    // cases show that a query does not change the path, that header tokens match in any case and
    // within a list, and that offered subprotocols do no harm.
    std::vector<Case> cases = {
        {"other path", "GET /other HTTP/1.1\r\n" + host + ws_headers + "\r\n", 404},
        {"POST on /", "POST / HTTP/1.1\r\n" + host + "Content-Length: 0\r\n\r\n", 405},
        {"HEAD on /", "HEAD / HTTP/1.1\r\n" + host + ws_headers + "\r\n", 405},
        {"plain GET", "GET / HTTP/1.1\r\n" + host + "\r\n", 400},
        {"no key", "GET / HTTP/1.1\r\n" + host + "Connection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Version: 13\r\n\r\n", 400},
        {"version 12", "GET / HTTP/1.1\r\n" + host + "Connection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Version: 12\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n", 400},
        {"upgrade to h2c", "GET / HTTP/1.1\r\n" + host + "Connection: Upgrade\r\nUpgrade: h2c\r\nSec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n", 400},
        {"HTTP/1.0", "GET / HTTP/1.0\r\n" + host + ws_headers + "\r\n", 426},
        {"upgrade in a token list, any case", "GET /?x=1 HTTP/1.1\r\n" + host + "Connection: keep-alive, UPGRADE\r\nUpgrade: WebSocket\r\nSec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n", 101},
        {"subprotocols offered", "GET / HTTP/1.1\r\n" + host + ws_headers + "Sec-WebSocket-Protocol: chat, superchat\r\n\r\n", 101},
    };
    for (const auto& c : cases) EXPECT_EQ(http_status(d.port(), c.request), c.status) << c.name;
}

} // namespace
} // namespace mgd::testing
