#pragma once
// Blocking raw clients: plain HTTP requests and WebSockets that speak the hello by hand.

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <optional>
#include <string>
#include <vector>

#include "mg_crypto/base64.hpp"
#include "mg_crypto/handshake.hpp"
#include "mg_crypto/keys.hpp"
#include "mg_proto/messages/request.hpp"

namespace mgd::testing {

// A public key as the hellos carry it.
inline std::string b64(const mg_crypto::KeyPair& k) { return mg_crypto::base64_encode(k.public_key()); }

// Sends `request` as it is and returns the status code of the answer.
int http_status(std::uint16_t port, const std::string& request);

class RawSocket {
public:
    explicit RawSocket(std::uint16_t port);
    void send_text(const std::string& text);
    void send_binary(const std::vector<std::uint8_t>& bytes);
    // The next message as text; none when the host ended the connection instead.
    std::optional<std::string> read();
    bool got_text() const { return ws_.got_text(); }
    // Reads until the stream ends and gives why: websocket::error::closed after a close message.
    boost::system::error_code read_to_end();
    // Ends the TCP connection with a reset instead of a close.
    void reset();
    void ping() { ws_.ping({}); }

    // Admits this socket with the hello as the client library builds it; the channel after.
    void admit(const mg_crypto::KeyPair& key, std::optional<std::string> token);
    void send_sealed(const std::vector<std::uint8_t>& plain);
    std::vector<std::uint8_t> read_opened();

private:
    boost::asio::io_context io_;
    boost::beast::websocket::stream<boost::asio::ip::tcp::socket> ws_{io_};
    std::optional<mg_crypto::Channel> channel_;
};

// The plaintext of a kind-1 frame holding request `id`, for send_sealed.
std::vector<std::uint8_t> request_plain(std::uint64_t id, const mg_proto::messages::Request& request);

// A hello text with the given parts.
std::string hello_text(std::uint32_t protocol, const std::string& client_static, const std::string& client_ephemeral,
                       const std::optional<std::string>& token, const std::string& name = "raw");

} // namespace mgd::testing
