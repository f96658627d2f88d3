#include "MGKit/Panels/PanelWebStream.hpp"

#include "MGKit/Protocol/Error.hpp"

namespace mgkit {

std::optional<PanelWebAddress> PanelWebBinding::admit(const QUrl& url) const {
    auto a = parsePanelWebUrl(url);
    if (!a || a->panelId != panelId || a->nodeId != nodeId) return std::nullopt;
    return a;
}

PanelWebBinding::Navigation PanelWebBinding::navigation(const QUrl& url, bool clicked, bool webSource) const {
    const bool web = url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
    if (webSource ? web : admit(url).has_value()) return Navigation::load;
    if (web && clicked) return Navigation::openOutside;
    return Navigation::refuse;
}

std::string PanelWebText::cut(std::uint64_t got, std::uint64_t expected) {
    return "The host ended the file after " + std::to_string(got) + " of " + std::to_string(expected) + " bytes.";
}

QCoro::Task<void> streamPanelWeb(QPointer<HostModel> host, PanelWebAddress address, std::optional<std::string> range,
                                 PanelWebSink sink) {
    if (!host) throw Error(std::string("The connection closed."));
    auto probe = co_await host->webPanelPart(address, 0, 0);
    if (sink.cancelled()) co_return;
    const auto reply = PanelWebReply::make(range, probe.chunk.size, probe.chunk.mimeType);
    sink.respond(reply);
    std::uint64_t offset = reply.start;
    while (offset < reply.end) {
        if (!host) throw Error(std::string("The connection closed."));
        auto part = co_await host->webPanelPart(address, offset, std::min(reply.end - offset, panelWebPiece));
        if (sink.cancelled()) co_return;
        const auto got = static_cast<std::uint64_t>(part.data.size());
        if (got == 0 && !part.chunk.eof) throw Error(std::string(PanelWebText::stalled));
        if (got > 0) sink.write(std::move(part.data));
        offset += got;
        if (part.chunk.eof && offset < reply.end) throw Error(PanelWebText::cut(offset - reply.start, reply.end - reply.start));
    }
}

} // namespace mgkit
