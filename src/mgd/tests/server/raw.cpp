/*
 * Blocking socket helpers for tests that must send what a well-behaved client would not. The HTTP
 * helper uses a socket of its own for one request, while the WebSocket class keeps one stream on
 * which each call blocks until it is done. Text and binary messages can go out raw at any time
 * after construction. Sealed traffic needs admit() first: it trades hellos as text and stores the
 * channel that send_sealed() and read_opened() then use.
 */
#include "raw.hpp"

#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>

#include "mg_proto/handshake.hpp"
#include "mg_proto/json.hpp"
#include "mg_proto/messages/envelope.hpp"
#include "mg_proto/messages/hello.hpp"

namespace mgd::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

int http_status(std::uint16_t port, const std::string& request) {
    asio::io_context io;
    tcp::socket sock(io);
    sock.connect({asio::ip::make_address("127.0.0.1"), port});
    asio::write(sock, asio::buffer(request));
    std::string answer;
    boost::system::error_code ec;
    // The error is dropped on purpose of the check below: a connection that ends early leaves
    // whatever arrived in `answer`, and without a space in it the result is -1.
    asio::read_until(sock, asio::dynamic_buffer(answer), "\r\n", ec);
    // "HTTP/1.1 404 Not Found"
    auto space = answer.find(' ');
    if (space == std::string::npos) return -1;
    // For "HTTP/1.1 404 Not Found" the space is at 8, so the three characters from 9 on give 404.
    return std::stoi(answer.substr(space + 1, 3));
}

RawSocket::RawSocket(std::uint16_t port) {
    ws_.next_layer().connect({asio::ip::make_address("127.0.0.1"), port});
    ws_.handshake("127.0.0.1:" + std::to_string(port), "/");
}

void RawSocket::send_text(const std::string& text) {
    ws_.text(true);
    ws_.write(asio::buffer(text));
}

void RawSocket::send_binary(const std::vector<std::uint8_t>& bytes) {
    ws_.binary(true);
    ws_.write(asio::buffer(bytes));
}

std::optional<std::string> RawSocket::read() {
    beast::flat_buffer buf;
    boost::system::error_code ec;
    ws_.read(buf, ec);
    // Every error gives none, a reset as well as a close message; read_to_end() is the one that
    // tells them apart.
    if (ec) return std::nullopt;
    return beast::buffers_to_string(buf.data());
}

boost::system::error_code RawSocket::read_to_end() {
    for (;;) {
        beast::flat_buffer buf;
        boost::system::error_code ec;
        ws_.read(buf, ec);
        if (ec) return ec;
    }
}

void RawSocket::reset() {
    boost::system::error_code ignored;
    // Lingering for zero seconds makes the close below drop unsent data and send a reset, so it
    // must be set before closing.
    ws_.next_layer().set_option(asio::socket_base::linger(true, 0), ignored);
    ws_.next_layer().close(ignored);
}

void RawSocket::admit(const mg_crypto::KeyPair& key, std::optional<std::string> token) {
    auto start = mg_proto::handshake::start_client(key, "raw", token);
    send_text(start.hello_text);
    // The host's hello has to be the first message back, since finish_client() takes this text
    // together with the state kept in `start`.
    auto reply = read();
    if (!reply) throw std::runtime_error("no hello from the host");
    auto result = mg_proto::handshake::finish_client(key, start, *reply);
    channel_.emplace(std::move(result.channel));
}

// Requires an earlier admit(): the channel is empty until then and is dereferenced unchecked.
void RawSocket::send_sealed(const std::vector<std::uint8_t>& plain) { send_binary(channel_->sealer.seal(plain)); }

std::vector<std::uint8_t> RawSocket::read_opened() {
    for (;;) {
        auto m = read();
        if (!m) throw std::runtime_error("connection ended");
        // Sealed frames are binary, so a text message is skipped and never reaches the opener.
        if (got_text()) continue;
        return channel_->opener.open(mg_crypto::Bytes(m->begin(), m->end()));
    }
}

std::vector<std::uint8_t> request_plain(std::uint64_t id, const mg_proto::messages::Request& request) {
    // The envelope is written behind the kind byte, which therefore stays first in the frame.
    std::string text(1, '\1');
    mg_proto::messages::write_envelope(text, mg_proto::messages::RequestEnvelope{id, request});
    return {text.begin(), text.end()};
}

std::string hello_text(std::uint32_t protocol, const std::string& client_static, const std::string& client_ephemeral,
                       const std::optional<std::string>& token, const std::string& name) {
    mg_proto::messages::ClientHello h;
    h.protocol = protocol;
    h.clientStatic = client_static;
    h.clientEphemeral = client_ephemeral;
    h.clientName = name;
    h.pairingToken = token;
    return mg_proto::json::to_text(h);
}

} // namespace mgd::testing
