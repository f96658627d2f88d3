/*
 * Turns a web node's address into a URL and back, and works out the reply to a request for a file,
 * whole or in part. panelWebUrl escapes the node id and path, and parsePanelWebUrl splits the
 * still encoded path before it undoes the escapes, so an escaped slash cannot pass for a
 * separator. PanelWebReply::make fills in status, bounds and headers only; it reads no file. Byte
 * ranges are half open inside the code and turned into inclusive ones for the header.
 */
#include "MGKit/Panels/PanelWebAddress.hpp"

#include <charconv>
#include <limits>

#include "mg_proto/panel/link.hpp"

namespace mgkit {

PanelWebAddress panelWebStart(const std::string& panelId, const mg_proto::panel::PanelNode::Web& web) {
    // "site/index.html" gives "index.html"; a source without a slash is used whole.
    auto slash = web.source.find_last_of('/');
    return {panelId, web.id, slash == std::string::npos ? web.source : web.source.substr(slash + 1)};
}

bool isWebSource(const mg_proto::panel::PanelNode::Web& web) { return mg_proto::panel::is_web_url(web.source); }

QUrl panelWebUrl(const PanelWebAddress& address) {
    const auto node = QUrl::toPercentEncoding(QString::fromStdString(address.nodeId));
    // Slashes stay as they are in the path but are escaped in the node id, since the first slash
    // after the node id ends it.
    const auto path = QUrl::toPercentEncoding(QString::fromStdString(address.path), "/");
    // All four values go in with one arg call: in a chain, an escape such as "%2F" from an earlier
    // value would be read as the placeholder %2.
    return QUrl(QStringLiteral("%1://%2/%3/%4")
                    .arg(QLatin1String(panelWebScheme), QString::fromStdString(address.panelId),
                         QString::fromLatin1(node), QString::fromLatin1(path)),
                QUrl::StrictMode);
}

namespace {

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::optional<std::string> unescaped(const QString& piece) {
    const auto bytes = piece.toUtf8();
    // Each percent sign needs two hex digits after it, so "a%4" and "a%zz" are refused here
    // instead of being decoded leniently.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '%' && (i + 2 >= bytes.size() || !isHex(bytes[i + 1]) || !isHex(bytes[i + 2]))) return std::nullopt;
    const auto decoded = QByteArray::fromPercentEncoding(bytes);
    // Bytes that do not make UTF-8 text name no file.
    if (QString::fromUtf8(decoded).toUtf8() != decoded) return std::nullopt;
    return decoded.toStdString();
}

} // namespace

std::optional<PanelWebAddress> parsePanelWebUrl(const QUrl& url) {
    if (url.scheme() != QLatin1String(panelWebScheme)) return std::nullopt;
    const auto host = url.host(QUrl::FullyEncoded);
    if (host.isEmpty()) return std::nullopt;
    auto path = url.path(QUrl::FullyEncoded);
    if (path.isEmpty()) return std::nullopt;
    // Drops the leading slash, so that the first slash found next is the one between node id and
    // file.
    path.remove(0, 1);
    const auto cut = path.indexOf('/');
    if (cut < 0) return std::nullopt;
    auto node = unescaped(path.left(cut));
    // The file keeps any further slashes: "/n/css/a.css" gives node "n" and file "css/a.css".
    auto file = unescaped(path.mid(cut + 1));
    if (!node || !file) return std::nullopt;
    return PanelWebAddress{host.toStdString(), *node, *file};
}

namespace {

std::optional<std::uint64_t> number(std::string_view s) {
    std::uint64_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be digits that fit 64 bits: "12x", an empty text and an overflowing
    // number all give none.
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The first range of a "bytes=" header as [start, end), or none when it cannot be served.
std::optional<std::pair<std::uint64_t, std::uint64_t>> bytes(std::string_view header, std::uint64_t size) {
    constexpr std::string_view prefix = "bytes=";
    if (!header.starts_with(prefix)) return std::nullopt;
    header.remove_prefix(prefix.size());
    std::string_view piece;
    // Takes the first piece that is not empty and ignores the rest: "bytes=,0-4,9-12" serves 0-4.
    while (!header.empty()) {
        auto comma = header.find(',');
        auto part = header.substr(0, comma);
        header = comma == std::string_view::npos ? std::string_view{} : header.substr(comma + 1);
        if (!part.empty()) {
            piece = part;
            break;
        }
    }
    if (piece.empty()) return std::nullopt;
    piece = trimmed(piece);
    auto dash = piece.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    auto first = piece.substr(0, dash);
    auto last = piece.substr(dash + 1);
    // No first number means the last n bytes: "-500" of 2000 bytes is [1500, 2000). The min keeps
    // the subtraction from wrapping when n exceeds the size, so "-500" of 300 bytes is the whole
    // file.
    if (first.empty()) {
        auto n = last.empty() ? std::nullopt : number(last);
        if (!n || *n == 0 || size == 0) return std::nullopt;
        return std::pair{size - std::min(*n, size), size};
    }
    auto s = number(first);
    if (!s) return std::nullopt;
    if (last.empty()) {
        if (*s < size) return std::pair{*s, size};
        return std::nullopt;
    }
    auto l = number(last);
    if (!l || *s > *l || *s >= size) return std::nullopt;
    // The header's last byte is inclusive, so one is added: "0-499" becomes [0, 500). The largest
    // 64-bit number is handled apart because adding one would wrap it to 0.
    const auto end = *l == std::numeric_limits<std::uint64_t>::max() ? size : std::min(*l + 1, size);
    return std::pair{*s, end};
}

} // namespace

PanelWebReply PanelWebReply::make(const std::optional<std::string>& range, std::uint64_t size, const std::string& mimeType) {
    PanelWebReply r;
    r.headers["Content-Type"] = mimeType.starts_with("text/") ? mimeType + "; charset=utf-8" : mimeType;
    r.headers["Accept-Ranges"] = "bytes";
    if (!range) {
        r.status = ok;
        r.start = 0;
        r.end = size;
        r.headers["Content-Length"] = std::to_string(size);
        return r;
    }
    // A range returned here holds at least one byte, so end - 1 below cannot wrap. [0, 500) of
    // 2000 gives "bytes 0-499/2000" and a length of 500.
    if (auto b = bytes(*range, size)) {
        r.status = partialContent;
        r.start = b->first;
        r.end = b->second;
        r.headers["Content-Range"] =
            "bytes " + std::to_string(r.start) + "-" + std::to_string(r.end - 1) + "/" + std::to_string(size);
        r.headers["Content-Length"] = std::to_string(r.end - r.start);
        return r;
    }
    // No body is sent, but the header still tells the file's size, so the client can ask again
    // within it.
    r.status = rangeNotSatisfiable;
    r.start = r.end = 0;
    r.headers["Content-Range"] = "bytes */" + std::to_string(size);
    r.headers["Content-Length"] = "0";
    return r;
}

} // namespace mgkit
