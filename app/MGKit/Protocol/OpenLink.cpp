#include "MGKit/Protocol/OpenLink.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

#include <QByteArray>
#include <QUrl>
#include <QUrlQuery>

#include "mg_proto/utf8.hpp"

namespace mgkit {

namespace {

std::string placeText(LiveActivityPlace p) {
    // Indexed by the enumerator's value, so the order must follow LiveActivityPlace. placeFromText
    // matches the same texts, case included, and url writes "chats" literally.
    static const char* const names[] = {"workspace", "schedules", "friends", "chats"};
    return names[static_cast<std::size_t>(p)];
}

std::optional<LiveActivityPlace> placeFromText(std::string_view text) {
    for (auto p : {LiveActivityPlace::Workspace, LiveActivityPlace::Schedules, LiveActivityPlace::Friends, LiveActivityPlace::Chats})
        if (placeText(p) == text) return p;
    return std::nullopt;
}

std::string encode(const std::string& s) {
    // Escaping keeps an id from breaking the query apart: "a&b" becomes "a%26b".
    return QUrl::toPercentEncoding(QString::fromStdString(s)).toStdString();
}

// Percent-escapes decoded, "+" kept; none for a malformed escape or bytes that are not UTF-8.
std::optional<std::string> decode(std::string_view raw) {
    // Escapes are checked up front because Qt's decoder does not report malformed ones. An escape
    // needs two hex digits after the sign, so "%41" passes while "%4" and "%zz" give none.
    for (std::size_t i = 0; i < raw.size(); ++i)
        if (raw[i] == '%' && (i + 2 >= raw.size() || !std::isxdigit(static_cast<unsigned char>(raw[i + 1])) ||
                              !std::isxdigit(static_cast<unsigned char>(raw[i + 2]))))
            return std::nullopt;
    auto out = QByteArray::fromPercentEncoding(QByteArray(raw.data(), static_cast<qsizetype>(raw.size()))).toStdString();
    // Checked after decoding, since a well-formed escape such as %FF can still yield bytes that
    // are not UTF-8.
    if (!mg_proto::is_valid_utf8(out)) return std::nullopt;
    return out;
}

} // namespace

bool mayOpenExternally(std::string_view url) {
    // Strict mode makes a malformed address invalid instead of letting Qt mend it. An address
    // without a host, such as http:/path, is refused as well.
    QUrl u(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())), QUrl::StrictMode);
    if (!u.isValid() || u.host().isEmpty()) return false;
    const auto scheme = u.scheme(); // QUrl keeps schemes in lower case
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

std::optional<OpenLink> OpenLink::forEntry(const std::string& hostId, const LiveActivityEntry& entry) {
    // Comes before the workspace test, so an ended entry with a project opens the project even if
    // it also names a workspace. Without a project it falls through to the chat.
    if (entry.projectId && live_activity::isEnded(entry.state)) return OpenLink{hostId, Project{*entry.projectId}};
    if (entry.workspaceId) return OpenLink{hostId, Chat{*entry.workspaceId, entry.sessionId, entry.place}};
    if (entry.sessionId) return OpenLink{hostId, FreeChat{*entry.sessionId}};
    return std::nullopt;
}

OpenLink OpenLink::forGlance(const std::string& hostId, const LiveActivityGlance& glance) {
    return OpenLink{hostId, Panel{glance.panelId}};
}

std::optional<OpenLink> OpenLink::topLink(const std::string& hostId, const LiveActivityState& state) {
    // The first entry decides alone: if it has no ids to link to, the result is none even when
    // there are glances.
    if (!state.entries.empty()) return forEntry(hostId, state.entries.front());
    if (!state.glances.empty()) return forGlance(hostId, state.glances.front());
    return std::nullopt;
}

std::string OpenLink::url() const {
    std::string out = "mossygecko://open?host=" + encode(hostId);
    std::visit(
        [&](const auto& t) {
            using T = std::decay_t<decltype(t)>;
            if constexpr (std::is_same_v<T, Chat>) {
                out += "&workspace=" + encode(t.workspaceId);
                if (t.sessionId) out += "&session=" + encode(*t.sessionId);
                // The workspace place is left out because parse assumes it when the parameter is
                // absent.
                if (t.place != LiveActivityPlace::Workspace) out += "&place=" + placeText(t.place);
            } else if constexpr (std::is_same_v<T, FreeChat>) {
                out += "&session=" + encode(t.sessionId) + "&place=chats";
            } else if constexpr (std::is_same_v<T, Project>) {
                out += "&project=" + encode(t.projectId);
            } else {
                out += "&panel=" + encode(t.panelId);
            }
        },
        target);
    return out;
}

std::optional<OpenLink> OpenLink::parse(std::string_view url) {
    constexpr std::string_view prefix = "mossygecko://";
    if (url.substr(0, prefix.size()) != prefix) return std::nullopt;
    auto rest = url.substr(prefix.size());
    // The text up to the first slash, question mark or hash must be exactly "open":
    // "open/x?host=h" passes, "opened?host=h" does not.
    if (rest.substr(0, rest.find_first_of("/?#")) != "open") return std::nullopt;
    auto q = rest.find('?');
    if (q == std::string_view::npos) return std::nullopt;
    auto query = rest.substr(q + 1);
    query = query.substr(0, query.find('#'));
    struct Item {
        std::string_view name;
        std::optional<std::string_view> value;
    };
    std::vector<Item> items;
    // Splitting comes before decoding, so an escaped %26 stays inside its value. In "a=1&&b" the
    // items are a with value 1 and b with no value; the empty piece is skipped. At the end, start
    // moves past the size and stops the loop.
    for (std::size_t start = 0; start <= query.size();) {
        auto end = std::min(query.find('&', start), query.size());
        auto item = query.substr(start, end - start);
        if (!item.empty()) {
            // Splits at the first equals sign, so "a=b=c" has the value "b=c".
            auto eq = item.find('=');
            items.push_back(eq == std::string_view::npos ? Item{item, std::nullopt}
                                                         : Item{item.substr(0, eq), item.substr(eq + 1)});
        }
        start = end + 1;
    }
    if (items.empty()) return std::nullopt;
    // The first item with the name decides, even if a later duplicate has a better value. A
    // missing, empty or undecodable value gives none, so callers treat all of these as absent.
    auto get = [&](std::string_view name) -> std::optional<std::string> {
        for (const auto& i : items)
            if (decode(i.name) == std::string(name)) {
                if (!i.value) return std::nullopt;
                auto v = decode(*i.value);
                if (!v || v->empty()) return std::nullopt;
                return v;
            }
        return std::nullopt;
    };
    auto host = get("host");
    if (!host) return std::nullopt;
    // A panel takes precedence over a project, and both over chats, whatever else the link
    // carries.
    if (auto panel = get("panel")) return OpenLink{*host, Panel{*panel}};
    if (auto project = get("project")) return OpenLink{*host, Project{*project}};
    auto placeValue = get("place");
    // An unknown place counts as the workspace, so such a link can still open its chat.
    auto place = placeValue ? placeFromText(*placeValue).value_or(LiveActivityPlace::Workspace) : LiveActivityPlace::Workspace;
    auto session = get("session");
    if (place == LiveActivityPlace::Chats && session) return OpenLink{*host, FreeChat{*session}};
    auto workspace = get("workspace");
    // Place chats without a session also gets here and still needs a workspace; the session itself
    // is optional.
    if (!workspace) return std::nullopt;
    return OpenLink{*host, Chat{*workspace, session, place}};
}

} // namespace mgkit
