/*
 * Decides which addresses a web panel's page may load or request, and feeds one request's bytes
 * from the host to a sink. An empty `webStart` means a host-kept page, judged by panel and node
 * through `admit`; otherwise the address must share the origin of `webStart`. `streamPanelWeb` is
 * a coroutine with a fixed order: probe, respond, then bounded reads, asking after each await
 * whether the page still wants the request.
 */
#include "MGKit/Panels/PanelWebStream.hpp"

#include <QCoreApplication>
#include <QTimer>

#include "MGKit/Client/Async.hpp"
#include "MGKit/Protocol/Error.hpp"

namespace mgkit {

std::optional<PanelWebAddress> PanelWebBinding::admit(const QUrl& url) const {
    auto a = parsePanelWebUrl(url);
    if (!a || a->panelId != panelId || a->nodeId != nodeId) return std::nullopt;
    return a;
}

namespace {

bool isWeb(const QUrl& url) { return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"); }

// The same host and port as the web node's own page, on its scheme or the secure one (a page
// that moves to https, its sockets on ws and wss).
bool sameOrigin(const QUrl& url, const QUrl& start) {
    if (!isWeb(start) || start.host().isEmpty()) return false;
    auto scheme = url.scheme();
    if (scheme == QLatin1String("ws")) scheme = QStringLiteral("http");
    if (scheme == QLatin1String("wss")) scheme = QStringLiteral("https");
    const bool secureStart = start.scheme() == QLatin1String("https");
    const auto defaultPort = [](const QString& s) { return s == QLatin1String("https") ? 443 : 80; };
    // With both ports left out they match as they stand, so a page on http may move to https
    // though the defaults are 80 and 443. Otherwise a missing port counts as its scheme's default:
    // https without a port fails against a start on 8080, while wss on 8080 passes.
    const bool portMatches =
        (url.port() == -1 && start.port() == -1) || url.port(defaultPort(scheme)) == start.port(defaultPort(start.scheme()));
    return (scheme == start.scheme() || (scheme == QLatin1String("https") && !secureStart)) &&
           url.host().compare(start.host(), Qt::CaseInsensitive) == 0 && portMatches && url.userInfo().isEmpty();
}

QCoro::Task<void> pauseWebStream(std::chrono::milliseconds d) {
    OneShot<bool> tick;
    QTimer::singleShot(d, QCoreApplication::instance(), [tick] { tick.offer(true); });
    co_await tick;
}

} // namespace

PanelWebBinding::Navigation PanelWebBinding::navigation(const QUrl& url, bool clicked, const QUrl& webStart) const {
    const bool web = isWeb(url);
    if (webStart.isEmpty() ? admit(url).has_value() : sameOrigin(url, webStart) && web) return Navigation::load;
    if (web && clicked) return Navigation::openOutside;
    return Navigation::refuse;
}

bool PanelWebBinding::mayRequest(const QUrl& url, const QUrl& webStart) const {
    if (url.scheme() == QLatin1String("data")) return true;
    // A blob address carries its maker's address as its path, so that inner address is judged by
    // the same rules; one without a scheme is refused.
    if (url.scheme() == QLatin1String("blob")) return mayRequest(QUrl(url.path()), webStart) && !QUrl(url.path()).scheme().isEmpty();
    return webStart.isEmpty() ? admit(url).has_value() : sameOrigin(url, webStart);
}

std::string PanelWebText::cut(std::uint64_t got, std::uint64_t expected) {
    return "The host ended the file after " + std::to_string(got) + " of " + std::to_string(expected) + " bytes.";
}

QCoro::Task<void> streamPanelWeb(QPointer<HostModel> host, PanelWebAddress address, std::optional<std::string> range,
                                 PanelWebSink sink) {
    if (!host) throw Error(std::string("The connection closed."));
    // A read of zero bytes: only the size and type are wanted, and the reply's range is worked out
    // from them.
    auto probe = co_await host->webPanelPart(address, 0, 0);
    if (sink.cancelled()) co_return;
    const auto reply = PanelWebReply::make(range, probe.chunk.size, probe.chunk.mimeType);
    sink.respond(reply);
    std::uint64_t offset = reply.start;
    while (offset < reply.end) {
        while (sink.unread && sink.unread() >= panelWebUnread) {
            co_await pauseWebStream(std::chrono::milliseconds(10));
            if (sink.cancelled()) co_return;
        }
        // The model may have gone during the pause or the last read; the QPointer is null then.
        if (!host) throw Error(std::string("The connection closed."));
        // A reply of 2.5 MiB is asked for as 1, 1 and 0.5 MiB; a shorter read moves `offset` by
        // what came.
        const auto asked = std::min(reply.end - offset, panelWebPiece);
        auto part = co_await host->webPanelPart(address, offset, asked);
        if (sink.cancelled()) co_return;
        const auto got = static_cast<std::uint64_t>(part.data.size());
        if (got > asked) throw Error(std::string(PanelWebText::overlong));
        if (got == 0 && !part.chunk.eof) throw Error(std::string(PanelWebText::stalled));
        if (got > 0) sink.write(std::move(part.data));
        offset += got;
        // Counted from the range's start: a reply of bytes 100 up to 300 that ends at 250 reports
        // 150 of 200.
        if (part.chunk.eof && offset < reply.end) throw Error(PanelWebText::cut(offset - reply.start, reply.end - reply.start));
    }
}

} // namespace mgkit
