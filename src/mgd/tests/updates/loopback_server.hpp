#pragma once
// A plain-HTTP server on 127.0.0.1 for the updater's tests: fixed replies by request target,
// served from a thread of its own.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace mgd::updates_testing {

struct Reply {
    unsigned status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    bool chunked = false; // no Content-Length: the size shows only while reading
};

inline Reply redirect_to(std::string location, unsigned status = 302) {
    return Reply{status, "", {{"Location", std::move(location)}}, false};
}

class LoopbackServer {
public:
    LoopbackServer() : acceptor_(io_, {boost::asio::ip::make_address("127.0.0.1"), 0}) {
        boost::asio::co_spawn(io_, accept_loop(), boost::asio::detached);
        thread_ = std::thread([this] { io_.run(); });
    }
    ~LoopbackServer() {
        io_.stop();
        thread_.join();
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    void route(const std::string& target, Reply reply) {
        std::lock_guard lock(mutex_);
        routes_[target] = std::move(reply);
    }
    std::string url(const std::string& target) const {
        return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()) + target;
    }
    // Requests seen for `target`.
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
            boost::beast::flat_buffer buffer;
            http::request<http::string_body> request;
            co_await http::async_read(socket, buffer, request, boost::asio::use_awaitable);
            Reply reply{404, "not here", {}, false};
            {
                std::lock_guard lock(mutex_);
                std::string target(request.target());
                ++hits_[target];
                if (auto it = routes_.find(target); it != routes_.end())
                    reply = it->second;
            }
            http::response<http::string_body> response{static_cast<http::status>(reply.status), request.version()};
            for (const auto& [name, value] : reply.headers)
                response.set(name, value);
            response.body() = reply.body;
            if (reply.chunked)
                response.chunked(true);
            else
                response.prepare_payload();
            response.keep_alive(false);
            co_await http::async_write(socket, response, boost::asio::use_awaitable);
            boost::system::error_code ec;
            socket.shutdown(boost::asio::ip::tcp::socket::shutdown_send, ec);
        } catch (const std::exception&) {
            // The client went away early, as the updater does when it refuses a body.
        }
    }

    boost::asio::io_context io_;
    boost::asio::ip::tcp::acceptor acceptor_;
    std::thread thread_;
    std::mutex mutex_;
    std::map<std::string, Reply> routes_;
    std::map<std::string, int> hits_;
};

} // namespace mgd::updates_testing
