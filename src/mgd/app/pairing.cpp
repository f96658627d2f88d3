/*
 * Lets devices pair with this host. It makes tokens, wraps them in links and QR codes for the
 * terminal, writes the local pairing file, and decides whether a connecting key may enter. An
 * invite's plain token goes into the link while the store gets only its digest, so authorize
 * hashes what a client presents before looking for the invite. A key accepted by token is stored
 * as a device, and from then on the key alone is enough for authorize. Links and the local file
 * take their port from listen_port, so set_bound_port should come before them when the bound port
 * differs from the configured one.
 */
#include "mgd/app/pairing.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include <openssl/crypto.h>
#include <qrcodegen/qrcodegen.hpp>

#include "mg_crypto/base64.hpp"
#include "mg_crypto/primitives.hpp"
#include "mgd/app/app.hpp"
#include "mgd/logging/logging.hpp"
#include "mgd/os/descriptors.hpp"
#include "mgd/store/store.hpp"
#include "mgd/text/text.hpp"

namespace mgd::app::pairing {

namespace {

// 0 means that no bound port has been reported yet; listen_port then uses the configured one.
std::atomic<std::uint16_t> bound_port{0};

// Creates or truncates `file` with mode 0600 (also when it existed with wider bits) and writes
// `content` at once. Symbolic links are not followed.
void write_private(const std::filesystem::path& file, std::string_view content) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "writing " + file.string());
    // Takes the error as an argument because close may overwrite errno.
    auto fail = [&](int err) {
        ::close(fd);
        throw std::system_error(err, std::generic_category(), "writing " + file.string());
    };
    // The mode given to open applies only to a file it creates. Set before the write, so the
    // content never sits in an existing file with wider bits.
    if (::fchmod(fd, 0600) != 0) fail(errno);
    if (auto ec = os::descriptors::write_all(fd, content)) fail(ec.value());
    // Some file systems report a failed write only at close.
    if (::close(fd) != 0) throw std::system_error(errno, std::generic_category(), "writing " + file.string());
}

// None when the file cannot be opened or reading breaks off; an empty file gives an empty string.
std::optional<std::string> read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return s;
}

// Checks the byte pattern: the lead byte gives the length and each following byte must start with
// the bits 10. For C3 A9, C3 >> 5 is 6, so the length is 2, and A9 >> 6 is 2, so it passes. A
// stray continuation byte or a sequence cut off at the end fails.
bool valid_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        i += n;
    }
    return true;
}

std::string_view trim(std::string_view s) { return text::trim_ascii(s); }

// Equal texts, compared without an early exit and without revealing where they differ or how
// long the secret is.
bool same_secret(std::string_view a, std::string_view b) {
    // Hashing gives both sides 32 bytes, which CRYPTO_memcmp needs as it compares one common
    // length.
    auto da = mg_crypto::sha256({mg_crypto::text_bytes(a)});
    auto db = mg_crypto::sha256({mg_crypto::text_bytes(b)});
    return CRYPTO_memcmp(da.data(), db.data(), da.size()) == 0;
}

std::string hex(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (auto b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

void print_block(const std::string& block) {
    std::fwrite(block.data(), 1, block.size(), stdout);
    // Output to a pipe or file is buffered in full, so without the flush the block could stay
    // unseen while the process runs on.
    std::fflush(stdout);
}

} // namespace

std::string random_token() {
    // 24 bytes are 192 random bits and a multiple of 3, so base64 gives 32 characters with no
    // padding.
    std::array<std::uint8_t, 24> bytes{};
    mg_crypto::random_bytes(bytes);
    return mg_crypto::base64url_encode(bytes);
}

// Gives back the stored token, putting its file back to mode 0600 on the way. A file that is
// missing, unreadable or not UTF-8 is replaced by a new token, which ends the old one.
std::string local_token(const std::filesystem::path& data_dir) {
    auto file = data_dir / "local.token";
    if (auto text = read_file(file); text && valid_utf8(*text)) {
        std::error_code ec;
        std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::replace, ec);
        return std::string(trim(*text));
    }
    auto token = random_token();
    write_private(file, token);
    return token;
}

std::uint16_t listen_port(const app::App& app) {
    auto p = bound_port.load();
    return p != 0 ? p : app.args.listen.port();
}

void set_bound_port(std::uint16_t port) { bound_port = port; }

std::string form_encode(std::string_view value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (char ch : value) {
        // Unsigned, because a negative char would give a negative index into digits. Bytes are
        // encoded one by one: "a b:é" in UTF-8 becomes "a+b%3A%C3%A9".
        auto c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
            c == '.' || c == '_') {
            out.push_back(ch);
        } else if (c == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 15]);
        }
    }
    return out;
}

std::string pairing_url(const app::App& app, std::string_view token) {
    std::string addr;
    if (!app.args.pairing_address.empty()) {
        for (const auto& a : app.args.pairing_address) {
            if (!addr.empty()) addr += ',';
            addr += a;
        }
    } else {
        addr = app.identity.host_name + ".local:" + std::to_string(listen_port(app));
    }
    std::string url = "mossygecko://pair?";
    auto pair = [&](std::string_view key, std::string_view value) {
        // Only the first pair finds the bare '?' at the end; a '?' inside a value is written as
        // %3F, so it cannot be mistaken for it.
        if (url.back() != '?') url += '&';
        url += key;
        url += '=';
        url += form_encode(value);
    };
    pair("host", app.identity.host_id);
    pair("name", app.identity.host_name);
    pair("key", mg_crypto::base64url_encode(app.identity.keys.public_key()));
    pair("token", token);
    // Several addresses travel as one value: "a:1,b:2" is sent as "a%3A1%2Cb%3A2".
    pair("addr", addr);
    if (app.relay) pair("relay", app.relay->advertised());
    return url;
}

std::string invite_digest(std::string_view token) { return hex(mg_crypto::sha256({mg_crypto::text_bytes(token)})); }

mg_proto::domain::PairingInvite create_invite(app::App& app, std::uint64_t minutes) {
    auto token = random_token();
    // Saturate instead of overflowing: an absurd lifetime means "practically never expires".
    constexpr std::uint64_t max_minutes = static_cast<std::uint64_t>(INT64_MAX / 60000) / 2;
    auto expires = mg_proto::domain::invite_expiry(store::now(),
                                                   static_cast<std::int64_t>(std::min(minutes, max_minutes)));
    app.store.add_invite(invite_digest(token), expires);
    // Built before the token is moved into the result.
    auto url = pairing_url(app, token);
    return {std::move(token), expires, std::move(url)};
}

std::string render_qr(std::string_view text) {
    using qrcodegen::QrCode;
    // makeSegments wants a null-terminated string, which a string_view does not promise, hence the
    // copy.
    auto segments = qrcodegen::QrSegment::makeSegments(std::string(text).c_str());
    // -1 lets the library choose the mask, and false keeps the correction level at MEDIUM even if
    // a higher one would fit. A text too long for the largest version throws.
    auto qr = QrCode::encodeSegments(segments, QrCode::Ecc::MEDIUM, QrCode::MIN_VERSION, QrCode::MAX_VERSION, -1, false);
    constexpr int quiet = 4;
    const int size = qr.getSize();
    auto dark = [&](int x, int y) {
        x -= quiet;
        y -= quiet;
        return x >= 0 && y >= 0 && x < size && y < size && qr.getModule(x, y);
    };
    std::string out;
    const int total = size + 2 * quiet;
    // Each line of text shows two rows of modules, using half blocks. The smallest code has 21
    // modules a side, 29 with the margin, which makes 15 lines.
    for (int y = 0; y < total; y += 2) {
        for (int x = 0; x < total; ++x) {
            bool top = dark(x, y);
            // The total is odd, so the last line has no lower row; that half counts as light.
            bool bottom = y + 1 < total && dark(x, y + 1);
            out += top && bottom ? "\u2588" : top ? "\u2580" : bottom ? "\u2584" : " ";
        }
        out += '\n';
    }
    return out;
}

std::string pairing_block(const app::App& app, std::string_view link, std::string_view validity) {
    std::string block = "\nPair a device with " + app.identity.host_name + " (" + app.identity.host_id + "):\n";
    block += render_qr(link);
    block += link;
    block += "\n(";
    block += validity;
    block += ")\n\n";
    return block;
}

void print_invite(app::App& app, std::uint64_t minutes) {
    auto invite = create_invite(app, minutes);
    print_block(pairing_block(app, invite.url, "valid " + std::to_string(minutes) + " minutes"));
}

void announce_invite(app::App& app, std::uint64_t minutes) {
    // Without a terminal no invite is created at all, and no link with a token ends up in
    // redirected output.
    if (::isatty(STDOUT_FILENO) != 1) return;
    print_invite(app, minutes);
}

void print_open_invite(const app::App& app) {
    if (!app.args.open_pairing_token) throw std::runtime_error("MG_OPEN_PAIRING_TOKEN is not set");
    // Nothing is stored for this token: authorize compares it with the run option directly, so
    // using it does not consume it.
    print_block(pairing_block(app, pairing_url(app, *app.args.open_pairing_token), "reusable, never expires"));
}

void write_local_pairing(const app::App& app) {
    auto token = local_token(app.paths.root);
    std::string out = "{\n  \"hostId\": ";
    mg_proto::json::write_string(out, app.identity.host_id);
    out += ",\n  \"hostName\": ";
    mg_proto::json::write_string(out, app.identity.host_name);
    out += ",\n  \"hostKey\": ";
    // Standard base64 here, while the link carries the same key as base64url; readers of the two
    // must decode accordingly.
    mg_proto::json::write_string(out, mg_crypto::base64_encode(app.identity.keys.public_key()));
    out += ",\n  \"port\": ";
    mg_proto::json::write_uint(out, listen_port(app));
    out += ",\n  \"token\": ";
    mg_proto::json::write_string(out, token);
    out += ",\n  \"pid\": ";
    mg_proto::json::write_uint(out, static_cast<std::uint64_t>(::getpid()));
    out += "\n}";
    write_private(app.paths.local_pairing(), out);
}

bool authorize(app::App& app, const mg_crypto::PublicKey& key, std::string_view name,
               const std::optional<std::string>& token) {
    using mg_proto::domain::Device;
    // This text is the device's key in the store, and mark_seen must be given the same form.
    const auto id = mg_crypto::base64_encode(key);
    const auto now = store::now();
    // Not touched here: anyone can send a known public key; mark_seen runs once the client has
    // shown that it holds the secret one.
    if (app.store.get<Device>(store::Table::Devices, id)) return true;
    if (!token) return false;

    // Read from the file at each attempt, so a replaced local token counts at once.
    bool accepted = same_secret(*token, local_token(app.paths.root));
    // An empty open token counts as none, or a client sending an empty token would match it.
    if (!accepted && app.args.open_pairing_token && !app.args.open_pairing_token->empty())
        accepted = same_secret(*token, *app.args.open_pairing_token);
    // Asked last, so a token that already matched one of the lasting ones never touches the
    // invites.
    if (!accepted) accepted = app.store.take_invite(invite_digest(*token), now);
    if (!accepted) return false;

    Device device;
    device.publicKey = id;
    device.name = std::string(name);
    device.pairedAt = now;
    device.lastSeenAt = now;
    app.store.put(store::Table::Devices, id, device);
    logging::get("mgd::pairing")->info("paired new device name={}", name);
    return true;
}

void mark_seen(app::App& app, const std::string& key_text) {
    using mg_proto::domain::Device;
    const auto now = store::now();
    try {
        // An update rather than a put: a device removed in the meantime is not brought back.
        app.store.update<Device>(store::Table::Devices, key_text, [&](Device& d) { d.lastSeenAt = now; });
    } catch (const store::NotFound&) {
        // Revoked meanwhile, or a friend's host: nothing to mark.
    }
}

} // namespace mgd::app::pairing
