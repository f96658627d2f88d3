#pragma once
// Answers one request of a web panel's page from the host's files: the address must be of the
// panel and node the page belongs to, a probe learns the file's size and type, the reply (whole
// or a byte range) goes out, then the bytes in reads of at most 1 MiB, each handed on as it
// arrives, while the page has read all but `panelWebUnread` of them. A read that ends before the
// reply's length, brings no bytes without reaching the end or more than asked for, fails the
// request: a cut page is never passed off as whole, and no read repeats forever.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QByteArray>
#include <QPointer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Panels/PanelWebAddress.hpp"

namespace mgkit {

inline constexpr std::uint64_t panelWebPiece = 1u << 20;
// What waits for the page at most: past it no more is asked of the host until the page reads.
inline constexpr std::uint64_t panelWebUnread = 8u << 20;

struct PanelWebSink {
    // True once the page stopped wanting the request; nothing more is handed on then.
    std::function<bool()> cancelled;
    std::function<void(const PanelWebReply&)> respond;
    std::function<void(QByteArray)> write;
    // The bytes handed on that the page has not read yet; none: it reads what it is handed.
    std::function<std::uint64_t()> unread = nullptr;
};

// The panel and node a web view was made for; its page may ask for their files only.
struct PanelWebBinding {
    std::string panelId;
    std::string nodeId;
    // The address of one of the bound node's files, or none (another panel's, another node's,
    // or no address at all).
    std::optional<PanelWebAddress> admit(const QUrl& url) const;

    enum class Navigation : std::uint8_t { load, openOutside, refuse };
    // The panel stays on its own page: a host-kept page on its own scheme and node, a web node's
    // page (`webStart`, its address; empty for host-kept pages) on its own origin. Anything
    // else loads nowhere; a clicked http or https link opens in the browser, an unclicked one
    // goes nowhere.
    Navigation navigation(const QUrl& url, bool clicked, const QUrl& webStart = {}) const;
    // Whether a request of the page (a frame, script, image, fetch, socket) may go out: only to
    // the page's own node or origin, or to data and blob addresses made inside the page. Other
    // origins, files, other panels and nodes are refused.
    bool mayRequest(const QUrl& url, const QUrl& webStart = {}) const;
};

// Throws mgkit::Error with the text to show when the request fails.
QCoro::Task<void> streamPanelWeb(QPointer<HostModel> host, PanelWebAddress address, std::optional<std::string> range,
                                 PanelWebSink sink);

namespace PanelWebText {
inline constexpr const char* refused = "This page asked for a file of another panel.";
std::string cut(std::uint64_t got, std::uint64_t expected);
inline constexpr const char* stalled = "The host sent no bytes of the page.";
inline constexpr const char* overlong = "The host sent more of the page than was asked for.";
} // namespace PanelWebText

} // namespace mgkit
