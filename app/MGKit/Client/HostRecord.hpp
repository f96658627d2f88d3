#pragma once
// A host the app knows: how to reach it (direct WebSocket addresses, an optional relay), how to
// recognise it (its static key) and, until the first connection, the pairing token that admits
// this device. Remote records come from pairing links; parsing one never changes a known host by
// itself: whoever applies a record with a new key for a known id must ask first.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>
#include <QUrl>

#include "mg_proto/json.hpp"

namespace mgkit {

struct HostRecord {
    std::string id; // 16 lower-case hex digits, or "local"
    std::string name;
    std::optional<std::string> hostKey; // standard base64
    std::vector<QUrl> endpoints;
    std::optional<QUrl> relay;
    std::optional<std::string> pairingToken;
    bool isLocal = false;

    // The relay base URL, then "/connect/", then the id.
    std::optional<QUrl> relayURL() const;
    // The endpoints, then the relay connect URL when there is one.
    std::vector<QUrl> connectURLs() const;
    bool isPairing() const noexcept { return pairingToken.has_value() && !isLocal; }

    // "mossygecko://pair?host=…&name=…&key=…&token=…&addr=…&relay=…"; nothing when the text is
    // not such a link. Scheme and host compare exactly, in the letters written.
    static std::optional<HostRecord> fromPairingLink(std::string_view link);
    // Typed or pasted text: white space around the link is dropped.
    static std::optional<HostRecord> fromPairingText(const QString& text);

    // The local daemon's record from its pairing file ("hostName", "hostKey", "port", "token");
    // none when the file does not read.
    static std::optional<HostRecord> fromLocalPairing(std::string_view fileText);

    // The record after the first successful connection: the key and name the host presented,
    // and the one-time token dropped (the local record keeps its token). None when nothing
    // changes: the record already holds a key and is not being paired.
    std::optional<HostRecord> afterConnecting(const std::string& hostStatic, const std::string& hostName) const;

    // Applying `incoming` (from a pairing link) to this known host would replace its key: the
    // user must confirm that first.
    bool keyChangedBy(const HostRecord& incoming) const {
        return incoming.id == id && hostKey && incoming.hostKey != hostKey;
    }

    // The stored form; absent optional fields are left out. Reading throws
    // mg_proto::json::Error when "id", "name", "endpoints" or "isLocal" is missing or mistyped.
    mg_proto::json::Value toJson() const;
    static HostRecord fromJson(const mg_proto::json::Value& v);
    // A stored list; text that does not read as one is no saved hosts.
    static std::string writeList(const std::vector<HostRecord>& records);
    static std::vector<HostRecord> readList(std::string_view text);

    friend bool operator==(const HostRecord&, const HostRecord&) = default;
};

// What a person compares of a host key: the first 16 bytes of its SHA-256 as eight groups of
// four hex digits; "none" without a key.
QString hostKeyFingerprint(const std::optional<std::string>& hostKey);

} // namespace mgkit
