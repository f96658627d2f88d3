/*
 * Builds host records from pairing links, the local pairing file and stored JSON, and writes them
 * back. Link parsing splits the raw query first and decodes each value afterwards, so an escaped
 * separator stays part of its value. The pairing readers and readList answer bad input with an
 * empty result, while fromJson throws and leaves the catching to its caller. The URL methods
 * derive the addresses to dial from the stored endpoints, relay base and id.
 */
#include "MGKit/Client/HostRecord.hpp"

#include <QCryptographicHash>
#include <QStringList>

#include "mg_proto/utf8.hpp"

namespace mgkit {

namespace json = mg_proto::json;

namespace {

// Gives 0 to 15, or -1 for any other character, which formDecode takes as a malformed escape.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "+" is a space, then percent-escapes; malformed escapes or bytes that are not UTF-8 give none.
std::optional<std::string> formDecode(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%') {
            // Two characters must follow the percent sign. In "%41" at index 0, 2 is below the
            // size 3 and it passes; "%4" has size 2 and is refused.
            if (i + 2 >= raw.size()) return std::nullopt;
            int hi = hexDigit(raw[i + 1]), lo = hexDigit(raw[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            // For "%2F" this is 2 * 16 + 15 = 47, the slash.
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    // Checked on the whole result, because one character can span several escapes: "%C3%A9" is two
    // bytes but a single letter.
    if (!mg_proto::is_valid_utf8(out)) return std::nullopt;
    return out;
}

// Both views point into the query text and are valid only while that text lives. They are still
// encoded; lookup decodes the value but compares the name as written.
struct QueryItem {
    std::string_view name;
    std::optional<std::string_view> value; // none: an item without "="
};

// "a=1&&b" gives a with value "1" and b without a value; the empty piece between is skipped. Only
// the first "=" splits, so "key=ab==" keeps "ab==" as its value.
std::vector<QueryItem> queryItems(std::string_view query) {
    std::vector<QueryItem> items;
    std::size_t start = 0;
    while (start <= query.size()) {
        auto end = query.find('&', start);
        if (end == std::string_view::npos) end = query.size();
        auto item = query.substr(start, end - start);
        if (!item.empty()) {
            auto eq = item.find('=');
            if (eq == std::string_view::npos)
                items.push_back({item, std::nullopt});
            else
                items.push_back({item.substr(0, eq), item.substr(eq + 1)});
        }
        // After the last piece end equals the size, so start becomes size + 1 and the loop ends.
        // An empty query takes one pass and adds nothing.
        start = end + 1;
    }
    return items;
}

// The first item of the name; none when it is missing, has no value, or does not decode.
std::optional<std::string> lookup(const std::vector<QueryItem>& items, std::string_view name) {
    // The first match decides: a later duplicate is not looked at, even when the first one has no
    // value or does not decode.
    for (const auto& i : items)
        if (i.name == name) {
            if (!i.value) return std::nullopt;
            return formDecode(*i.value);
        }
    return std::nullopt;
}

// Strict parsing alone accepts relative text, so a scheme and a host are required as well.
std::optional<QUrl> parseUrl(const QString& text) {
    QUrl u(text, QUrl::StrictMode);
    if (!u.isValid() || u.scheme().isEmpty() || u.host().isEmpty()) return std::nullopt;
    return u;
}

// Fully encoded, so that the strict parser in fromJson can read the text back.
std::string urlText(const QUrl& u) { return u.toString(QUrl::FullyEncoded).toStdString(); }

} // namespace

std::optional<QUrl> HostRecord::relayURL() const {
    if (!relay) return std::nullopt;
    QUrl u = *relay;
    QString path = u.path();
    // Adds the slash only when it is missing: with id "ab", base path "/x" and base path "/x/"
    // both give "/x/connect/ab", and an empty path gives "/connect/ab".
    if (!path.endsWith('/')) path += '/';
    path += QStringLiteral("connect/") + QString::fromStdString(id);
    u.setPath(path);
    return u;
}

// The order matters: for a record being paired, the dialer tries these one by one, so the relay
// comes last.
std::vector<QUrl> HostRecord::connectURLs() const {
    auto out = endpoints;
    if (auto r = relayURL()) out.push_back(*r);
    return out;
}

std::optional<HostRecord> HostRecord::fromPairingLink(std::string_view link) {
    constexpr std::string_view prefix = "mossygecko://";
    if (link.substr(0, prefix.size()) != prefix) return std::nullopt;
    auto rest = link.substr(prefix.size());
    // The host part ends at the first slash, question mark or hash. Without one of them the whole
    // rest is compared, and the link then fails for want of a query.
    auto hostEnd = rest.find_first_of("/?#");
    if (rest.substr(0, hostEnd) != "pair") return std::nullopt;
    auto q = rest.find('?');
    if (q == std::string_view::npos) return std::nullopt;
    auto query = rest.substr(q + 1);
    query = query.substr(0, query.find('#'));
    auto items = queryItems(query);
    if (items.empty()) return std::nullopt;

    auto host = lookup(items, "host");
    auto key = lookup(items, "key");
    auto token = lookup(items, "token");
    // These three are required and must not be empty. A missing or undecodable addr, name or relay
    // does not reject the link.
    if (!host || host->empty() || !key || key->empty() || !token || token->empty()) return std::nullopt;

    HostRecord r;
    r.id = *host;
    std::string k = *key;
    // Links may carry the URL form of base64 without padding; the record holds the standard form,
    // so that keyChangedBy can compare keys as text. A 32-byte key arrives as 43 characters, and
    // 43 % 4 = 3, so one "=" is added.
    for (auto& c : k) {
        if (c == '-') c = '+';
        if (c == '_') c = '/';
    }
    while (k.size() % 4) k.push_back('=');
    r.hostKey = k;
    r.pairingToken = *token;
    std::string addr = lookup(items, "addr").value_or("");
    std::size_t start = 0;
    // Walks the comma-separated list as queryItems walks the query: "a:1,,b:2" gives two
    // endpoints. A piece that does not parse as a URL is left out and the others stay.
    while (start <= addr.size()) {
        auto end = addr.find(',', start);
        if (end == std::string::npos) end = addr.size();
        auto piece = addr.substr(start, end - start);
        if (!piece.empty())
            if (auto u = parseUrl(QStringLiteral("ws://") + QString::fromStdString(piece))) r.endpoints.push_back(*u);
        start = end + 1;
    }
    auto name = lookup(items, "name");
    r.name = name && !name->empty() ? *name : r.id;
    // A relay text that does not parse leaves the record without a relay.
    if (auto relay = lookup(items, "relay"); relay && !relay->empty()) r.relay = parseUrl(QString::fromStdString(*relay));
    r.isLocal = false;
    return r;
}

std::optional<HostRecord> HostRecord::fromPairingText(const QString& text) {
    auto trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return fromPairingLink(trimmed.toStdString());
}

std::optional<HostRecord> HostRecord::fromLocalPairing(std::string_view fileText) {
    try {
        auto v = json::parse(fileText);
        const auto* name = v.find("hostName");
        const auto* key = v.find("hostKey");
        const auto* port = v.find("port");
        const auto* token = v.find("token");
        // The kind is tested before as_uint is called, so a port written as a string or a negative
        // number is refused. The accepted range is 1 to 65535.
        if (!name || !name->is_string() || !key || !key->is_string() || !port || port->kind() != json::Kind::UInt ||
            port->as_uint() == 0 || port->as_uint() > 65535 || !token || !token->is_string())
            return std::nullopt;
        HostRecord r;
        r.id = "local";
        r.name = name->as_string();
        r.hostKey = key->as_string();
        r.endpoints = {QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port->as_uint()))};
        r.pairingToken = token->as_string();
        r.isLocal = true;
        return r;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<HostRecord> HostRecord::afterConnecting(const std::string& hostStatic, const std::string& hostName) const {
    // A local record is never pairing, so it changes only while it has no key. A remote one
    // changes while it has no key or still holds its token.
    if (hostKey && !isPairing()) return std::nullopt;
    HostRecord r = *this;
    r.hostKey = hostStatic;
    if (!r.isLocal) r.pairingToken.reset();
    r.name = hostName;
    return r;
}

json::Value HostRecord::toJson() const {
    json::Object o;
    o.emplace_back("id", json::Value(id));
    o.emplace_back("name", json::Value(name));
    if (hostKey) o.emplace_back("hostKey", json::Value(*hostKey));
    json::Array eps;
    for (const auto& e : endpoints) eps.emplace_back(urlText(e));
    o.emplace_back("endpoints", json::Value(std::move(eps)));
    if (relay) o.emplace_back("relay", json::Value(urlText(*relay)));
    if (pairingToken) o.emplace_back("pairingToken", json::Value(*pairingToken));
    o.emplace_back("isLocal", json::Value(isLocal));
    return json::Value(std::move(o));
}

HostRecord HostRecord::fromJson(const json::Value& v) {
    if (!v.is_object()) throw json::Error("invalid type: " + json::describe(v) + ", expected a host record");
    // A null member counts as missing: an error for a required field, none for an optional one.
    auto get = [&](std::string_view key) -> const json::Value* {
        const auto* m = v.find(key);
        return m && !m->is_null() ? m : nullptr;
    };
    auto text = [&](std::string_view key) {
        const auto* m = get(key);
        if (!m) throw json::Error("missing field `" + std::string(key) + "`");
        if (!m->is_string()) throw json::Error("invalid type: " + json::describe(*m) + ", expected a string");
        return m->as_string();
    };
    auto optionalText = [&](std::string_view key) -> std::optional<std::string> {
        // Only a missing or null field gives none; one of another type still throws in text.
        if (!get(key)) return std::nullopt;
        return text(key);
    };
    auto url = [](const std::string& s) {
        QUrl u(QString::fromStdString(s), QUrl::StrictMode);
        if (!u.isValid()) throw json::Error("invalid value: string \"" + s + "\", expected a URL");
        return u;
    };
    HostRecord r;
    r.id = text("id");
    r.name = text("name");
    r.hostKey = optionalText("hostKey");
    const auto* eps = get("endpoints");
    if (!eps) throw json::Error("missing field `endpoints`");
    if (!eps->is_array()) throw json::Error("invalid type: " + json::describe(*eps) + ", expected a sequence");
    // The array must be present but may be empty, as for a host reached only through its relay.
    for (const auto& e : eps->as_array()) {
        if (!e.is_string()) throw json::Error("invalid type: " + json::describe(e) + ", expected a URL");
        r.endpoints.push_back(url(e.as_string()));
    }
    if (auto relay = optionalText("relay")) r.relay = url(*relay);
    r.pairingToken = optionalText("pairingToken");
    const auto* local = get("isLocal");
    if (!local) throw json::Error("missing field `isLocal`");
    if (!local->is_bool()) throw json::Error("invalid type: " + json::describe(*local) + ", expected a boolean");
    r.isLocal = local->as_bool();
    return r;
}

std::string HostRecord::writeList(const std::vector<HostRecord>& records) {
    json::Array a;
    for (const auto& r : records) a.push_back(r.toJson());
    return json::to_text(json::Value(std::move(a)));
}

std::vector<HostRecord> HostRecord::readList(std::string_view text) {
    try {
        auto v = json::parse(text);
        if (!v.is_array()) return {};
        std::vector<HostRecord> out;
        // fromJson throws on the first bad record, and the catch below then gives an empty list,
        // not the records read so far.
        for (const auto& e : v.as_array()) out.push_back(fromJson(e));
        return out;
    } catch (const std::exception&) {
        return {};
    }
}

QString hostKeyFingerprint(const std::optional<std::string>& hostKey) {
    if (!hostKey) return QStringLiteral("none");
    // The hash covers the decoded key bytes, not the base64 text. Its 64 hex digits are cut to 32,
    // which makes eight groups and, with seven spaces, 39 characters.
    auto raw = QByteArray::fromBase64(QByteArray::fromStdString(*hostKey));
    auto hex = QString::fromLatin1(QCryptographicHash::hash(raw, QCryptographicHash::Sha256).toHex().left(32));
    QStringList groups;
    for (int i = 0; i < hex.size(); i += 4) groups << hex.mid(i, 4);
    return groups.join(QLatin1Char(' '));
}

} // namespace mgkit
