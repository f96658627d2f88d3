/*
 * Answers each connection with one prepared reply and counts the request, so a test can check both
 * what a client received and whether it asked at all. The constructor writes and loads the
 * certificate, queues the accept loop and starts the thread that runs it; each accepted socket
 * then gets its own coroutine for handshake, request, lookup and response. Tests may add routes
 * while that thread runs, so the reply table and the hit counts share one mutex. A target without
 * a route gets a 404.
 */
#pragma once
// An HTTPS server on 127.0.0.1 for the registry's tests: a certificate for 127.0.0.1 made at test
// time with the openssl tool (trusted through MG_CA_FILE), fixed replies by request target, served
// from a thread of its own.

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

namespace mgd::registry_testing {

// Tests fill this by position, as in Reply{200, bytes, {}, false}, so changing the order of the
// fields changes what those initialisers mean.
struct Reply {
    unsigned status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    bool chunked = false; // no Content-Length: the size shows only while reading
    bool declared_as_is = false; // a Content-Length in `headers` is sent as it is, whatever the body
};

inline Reply redirect_to(std::string location, unsigned status = 302) {
    return Reply{status, "", {{"Location", std::move(location)}}, false};
}

// A self-signed certificate for IP 127.0.0.1 in `folder` (cert.pem, key.pem).
inline void make_certificate(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    // -nodes leaves the key without a passphrase, so it can be loaded unattended. The address is
    // in subjectAltName because clients match an IP host against that field. The tool's output is
    // discarded, leaving the exit status to show failure.
    std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1"
                          " -addext subjectAltName=IP:127.0.0.1 -keyout '" +
                          (folder / "key.pem").string() + "' -out '" + (folder / "cert.pem").string() +
                          "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("openssl could not make a test certificate");
}

class HttpsServer {
public:
    // Port 0 lets the system pick a free port, which url() reads back from the acceptor.
    explicit HttpsServer(const std::filesystem::path& folder)
        : cert_(folder / "cert.pem"), ssl_(boost::asio::ssl::context::tls_server),
          acceptor_(io_, {boost::asio::ip::make_address("127.0.0.1"), 0}) {
        make_certificate(folder);
        ssl_.use_certificate_chain_file(cert_.string());
        ssl_.use_private_key_file((folder / "key.pem").string(), boost::asio::ssl::context::pem);
        // Queued before the thread starts, because io_.run() returns as soon as it has no work.
        boost::asio::co_spawn(io_, accept_loop(), boost::asio::detached);
        thread_ = std::thread([this] { io_.run(); });
    }
    ~HttpsServer() {
        // The accept loop keeps io_.run() busy, so without the stop the join would not return. The
        // join must come before the members that the thread uses are destroyed.
        io_.stop();
        thread_.join();
    }
    HttpsServer(const HttpsServer&) = delete;
    HttpsServer& operator=(const HttpsServer&) = delete;

    // The certificate to trust (MG_CA_FILE).
    const std::filesystem::path& certificate() const { return cert_; }

    void route(const std::string& target, Reply reply) {
        std::lock_guard lock(mutex_);
        routes_[target] = std::move(reply);
    }
    std::string url(const std::string& target) const {
        return "https://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()) + target;
    }
    // Looking up an unseen target adds a zero count, so the result is 0 for a target never
    // requested; this is also why the method is not const.
    int hits(const std::string& target) {
        std::lock_guard lock(mutex_);
        return hits_[target];
    }

private:
    boost::asio::awaitable<void> accept_loop() {
        for (;;) {
            auto socket = co_await acceptor_.async_accept(boost::asio::use_awaitable);
            boost::asio::co_spawn(io_, serve(std::move(socket)), boost::asio::detached);
        }
    }

    boost::asio::awaitable<void> serve(boost::asio::ip::tcp::socket socket) {
        namespace http = boost::beast::http;
        try {
            boost::beast::ssl_stream<boost::asio::ip::tcp::socket> stream(std::move(socket), ssl_);
            co_await stream.async_handshake(boost::asio::ssl::stream_base::server, boost::asio::use_awaitable);
            boost::beast::flat_buffer buffer;
            http::request<http::string_body> request;
            co_await http::async_read(stream, buffer, request, boost::asio::use_awaitable);
            Reply reply{404, "not here", {}, false};
            {
                // The reply is copied inside this block, so the lock is released before the next
                // co_await and a later route() cannot change a response being sent.
                std::lock_guard lock(mutex_);
                // The target includes the query, so a route must be registered with it, as
                // "/demo-linux.TGZ?x=.zip" is.
                std::string target(request.target());
                ++hits_[target];
                if (auto it = routes_.find(target); it != routes_.end())
                    reply = it->second;
            }
            http::response<http::string_body> response{static_cast<http::status>(reply.status), request.version()};
            for (const auto& [name, value] : reply.headers)
                response.set(name, value);
            response.body() = reply.body;
            // Chunked replies carry no length. Otherwise prepare_payload() sets Content-Length
            // from the body, replacing one given in the headers, unless declared_as_is keeps that
            // one.
            if (reply.chunked)
                response.chunked(true);
            else if (!reply.declared_as_is)
                response.prepare_payload();
            response.keep_alive(false);
            co_await http::async_write(stream, response, boost::asio::use_awaitable);
            boost::system::error_code ec;
            stream.next_layer().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ec);
        } catch (const std::exception&) {
            // The client went away early, as it does when it refuses a body.
        }
    }

    std::filesystem::path cert_;
    // Members are built in this order: the acceptor needs io_, so io_ must stay above it.
    boost::asio::io_context io_;
    boost::asio::ssl::context ssl_;
    boost::asio::ip::tcp::acceptor acceptor_;
    std::thread thread_;
    std::mutex mutex_;
    std::map<std::string, Reply> routes_;
    std::map<std::string, int> hits_;
};

} // namespace mgd::registry_testing
