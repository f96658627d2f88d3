/*
 * Splits a WebSocket URL by hand. The scheme prefix goes first, the rest is cut at the first "/",
 * "?" or "#" into authority and target, and the authority is split into host and port. Each
 * refusal goes through refuse(), so callers meet one exception type.
 */
#include "mg_client/url.hpp"

#include <algorithm>

namespace mg_client {

namespace {
[[noreturn]] void refuse(std::string_view url) { throw std::invalid_argument("invalid WebSocket URL: " + std::string(url)); }

bool lower_prefix(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}
} // namespace

WsUrl parse_ws_url(std::string_view url) {
    WsUrl out;
    std::string_view rest;
    if (lower_prefix(url, "wss://")) {
        out.secure = true;
        rest = url.substr(6);
    } else if (lower_prefix(url, "ws://")) {
        rest = url.substr(5);
    } else {
        refuse(url);
    }
    auto slash = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, slash);
    if (slash != std::string_view::npos) {
        std::string_view target = rest.substr(slash);
        if (auto hash = target.find('#'); hash != std::string_view::npos) target = target.substr(0, hash);
        // "?q" becomes "/?q", and a lone "#frag", empty by now, becomes "/".
        out.target = target.empty() || target[0] != '/' ? "/" + std::string(target) : std::string(target);
    }
    if (authority.find('@') != std::string_view::npos) refuse(url);
    std::string_view port;
    // Brackets keep the colons of an IPv6 address apart from the port's: "[::1]:9" gives "::1" and
    // "9".
    if (!authority.empty() && authority[0] == '[') {
        auto close = authority.find(']');
        if (close == std::string_view::npos) refuse(url);
        out.host = std::string(authority.substr(1, close - 1));
        auto after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':') refuse(url);
            port = after.substr(1);
        }
    } else {
        auto colon = authority.rfind(':');
        out.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) port = authority.substr(colon + 1);
    }
    if (out.host.empty()) refuse(url);
    // "h:" lands here too and gets the default port.
    if (port.empty()) {
        out.port = out.secure ? "443" : "80";
    } else {
        // The length and digit tests run first, so stoul can neither throw nor overflow. 99999
        // passes them and fails the range.
        if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            std::stoul(std::string(port)) > 65535)
            refuse(url);
        out.port = std::string(port);
    }
    return out;
}

} // namespace mg_client
