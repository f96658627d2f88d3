#pragma once
// Pairing and admission: the local token, one-time invites, the open pairing token, the pairing
// link with its QR code, and the local pairing file through which the app finds this daemon.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "mg_crypto/bytes.hpp"
#include "mg_proto/domain/host.hpp"

namespace mgd::app {
class App;
}

namespace mgd::app::pairing {

// 24 random bytes, URL-safe base64 without padding (32 characters).
std::string random_token();

// The token in "local.token" (trimmed); a new one is written (0600) when the file is missing or
// unreadable. The file is kept at 0600 either way.
std::string local_token(const std::filesystem::path& data_dir);

// The port clients reach: the bound one once the server listens, else the configured one.
std::uint16_t listen_port(const app::App& app);
void set_bound_port(std::uint16_t port);

// application/x-www-form-urlencoded form of one value.
std::string form_encode(std::string_view value);

// mossygecko://pair?host=..&name=..&key=..&token=..&addr=..[&relay=..]
std::string pairing_url(const app::App& app, std::string_view token);

// A new one-time invite, stored as its digest, expiring `minutes` from now.
mg_proto::domain::PairingInvite create_invite(app::App& app, std::uint64_t minutes);

// The QR code of `text` (level M, smallest version) in Unicode half blocks with a 4-module quiet
// zone, one line per two module rows.
std::string render_qr(std::string_view text);

// The pairing block: empty line, "Pair a device with {name} ({id}):", the QR code, the link,
// "({validity})", empty line.
std::string pairing_block(const app::App& app, std::string_view link, std::string_view validity);

// Creates an invite and prints its block to standard output.
void print_invite(app::App& app, std::uint64_t minutes);
// The same at daemon start, only when standard output is a terminal (the app sends the daemon's
// output to a log file, where a live link does not belong).
void announce_invite(app::App& app, std::uint64_t minutes);
// The reusable link of the open pairing token; "MG_OPEN_PAIRING_TOKEN is not set" without one.
void print_open_invite(const app::App& app);

// Writes "local-pairing.json" (0600): hostId, hostName, hostKey, port, token, pid.
void write_local_pairing(const app::App& app);

// Admission of a client by its static key: a known device, or a new one with the local token,
// the open pairing token or a live invite (then stored). Store failures throw.
bool authorize(app::App& app, const mg_crypto::PublicKey& key, std::string_view name,
               const std::optional<std::string>& token);
// The device `key_text` (its "clientStatic") was seen now: its lastSeenAt is touched. For the
// first frame that opened, since only the holder of the device's secret key can seal one. A key
// that names no device is no error.
void mark_seen(app::App& app, const std::string& key_text);

// Digest under which an invite token is stored.
std::string invite_digest(std::string_view token);

} // namespace mgd::app::pairing
