#pragma once
// The parts of a ws:// or wss:// URL that a connection needs.

#include <stdexcept>
#include <string>
#include <string_view>

namespace mg_client {

struct WsUrl {
    bool secure = false;
    std::string host; // without brackets for IPv6
    std::string port; // the scheme's default when the URL names none
    std::string target = "/";
};

// Throws std::invalid_argument("invalid WebSocket URL: {url}").
WsUrl parse_ws_url(std::string_view url);

} // namespace mg_client
