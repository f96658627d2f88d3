#pragma once
// Opening WebSockets to the relay: the control socket and one socket per forwarded client. Both
// are frame sockets, so a forwarded one goes straight to the connection handler.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "mgd/server/socket.hpp"

namespace mgd::relay_client {

// The base without its trailing "/" characters, one "/", then the path.
std::string relay_url(std::string_view base, std::string_view path);

// Lets the caller give up a dial that is still running: whatever it has opened closes at once and
// the dial throws operation_aborted, so a connection dropped while dialling holds no descriptor.
// Used on the dial's strand only.
class DialAbort {
public:
    void abort() {
        aborted_ = true;
        if (auto close = std::exchange(close_, nullptr)) close();
    }
    bool aborted() const { return aborted_; }
    // For the dial: what abort() closes while it runs.
    void on_abort(std::function<void()> close) { close_ = std::move(close); }

private:
    bool aborted_ = false;
    std::function<void()> close_;
};

// TLS for wss://; plain ws:// only when every address of the host is a loopback address, since
// pushes, tokens and friend lists travel on the control socket. No time limit of its own. The
// socket lives on `strand`, where the dial must run and `abort` be called.
// Throws std::runtime_error or boost::system::system_error.
boost::asio::awaitable<std::shared_ptr<server::FrameSocket>> dial(boost::asio::any_io_executor strand, std::string_view base,
                                                                  std::string_view path,
                                                                  std::shared_ptr<DialAbort> abort = nullptr);

} // namespace mgd::relay_client
