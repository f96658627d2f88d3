#pragma once
// The "mg-panel" addresses under which a web view loads the files a host keeps for a web node
// (mg-panel://<panel id>/<node id>/<path>), and the HTTP reply, whole or a byte range, that the
// scheme handler answers a request with.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <QUrl>

#include "MGKit/Model/HostModel.hpp"
#include "mg_proto/panel/node.hpp"

namespace mgkit {

inline constexpr const char* panelWebScheme = "mg-panel";

// The address of a web node's start page: the file name of its source.
PanelWebAddress panelWebStart(const std::string& panelId, const mg_proto::panel::PanelNode::Web& web);
QUrl panelWebUrl(const PanelWebAddress& address);
// None for another scheme, no host, other than two path pieces, or broken escapes.
std::optional<PanelWebAddress> parsePanelWebUrl(const QUrl& url);

struct PanelWebReply {
    static constexpr int ok = 200;
    static constexpr int partialContent = 206;
    static constexpr int rangeNotSatisfiable = 416;
    static constexpr const char* rangeHeader = "Range";

    int status = ok;
    std::uint64_t start = 0;
    std::uint64_t end = 0; // one past the last byte sent
    std::map<std::string, std::string> headers;

    static PanelWebReply make(const std::optional<std::string>& range, std::uint64_t size, const std::string& mimeType);
    friend bool operator==(const PanelWebReply&, const PanelWebReply&) = default;
};

// Whether a web node's source is a web address (its page loads directly) rather than a file.
bool isWebSource(const mg_proto::panel::PanelNode::Web& web);

} // namespace mgkit
