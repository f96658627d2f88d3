#include <mg_crypto/base64.hpp>

#include <algorithm>
#include <array>
#include <optional>

namespace mg_crypto {
namespace {

constexpr std::string_view standard_alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view url_alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

constexpr std::uint8_t invalid = 0xff;

constexpr std::array<std::uint8_t, 256> reverse(std::string_view alphabet) {
    std::array<std::uint8_t, 256> table{};
    table.fill(invalid);
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
    }
    return table;
}

constexpr auto standard_values = reverse(standard_alphabet);
constexpr auto url_values = reverse(url_alphabet);

std::string encode(std::span<const std::uint8_t> bytes, std::string_view alphabet, bool pad) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out.push_back(alphabet[(v >> 18) & 63]);
        out.push_back(alphabet[(v >> 12) & 63]);
        out.push_back(alphabet[(v >> 6) & 63]);
        out.push_back(alphabet[v & 63]);
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 0) return out;
    const std::uint32_t v = (bytes[i] << 16) | (rest == 2 ? bytes[i + 1] << 8 : 0);
    out.push_back(alphabet[(v >> 18) & 63]);
    out.push_back(alphabet[(v >> 12) & 63]);
    if (rest == 2) out.push_back(alphabet[(v >> 6) & 63]);
    if (pad) out.append(rest == 2 ? 1 : 2, '=');
    return out;
}

// Decodes unpadded symbols; refuses a lone trailing symbol and non-zero unused bits.
std::optional<Bytes> decode_symbols(std::string_view text,
                                    const std::array<std::uint8_t, 256>& values) {
    if (text.size() % 4 == 1) return std::nullopt;
    Bytes out;
    out.reserve(text.size() / 4 * 3 + 2);
    std::uint32_t acc = 0;
    int bits = 0;
    for (const char c : text) {
        const std::uint8_t v = values[static_cast<unsigned char>(c)];
        if (v == invalid) return std::nullopt;
        acc = (acc << 6) | v;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>(acc >> bits));
            acc &= (1u << bits) - 1;
        }
    }
    if (acc != 0) return std::nullopt;
    return out;
}

const char* text_of(DecodeError::Kind kind) {
    switch (kind) {
    case DecodeError::Kind::InvalidBase64:
        return "invalid base64";
    case DecodeError::Kind::BadKeyLength:
        return "public key must be 32 bytes";
    }
    return "decode error";
}

} // namespace

DecodeError::DecodeError(Kind kind) : std::runtime_error(text_of(kind)), kind_(kind) {}

std::string base64_encode(std::span<const std::uint8_t> bytes) {
    return encode(bytes, standard_alphabet, true);
}

Bytes base64_decode(std::string_view text) {
    if (text.size() % 4 != 0) throw DecodeError(DecodeError::Kind::InvalidBase64);
    std::size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') {
        ++padding;
    }
    // Any "=" left before the padding is caught as an invalid symbol.
    auto bytes = decode_symbols(text.substr(0, text.size() - padding), standard_values);
    if (!bytes) throw DecodeError(DecodeError::Kind::InvalidBase64);
    return std::move(*bytes);
}

PublicKey decode_public_key(std::string_view text) {
    const Bytes bytes = base64_decode(text);
    if (bytes.size() != 32) throw DecodeError(DecodeError::Kind::BadKeyLength);
    PublicKey key{};
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return key;
}

std::string base64url_encode(std::span<const std::uint8_t> bytes) {
    return encode(bytes, url_alphabet, false);
}

Bytes base64url_decode(std::string_view text) {
    auto bytes = decode_symbols(text, url_values);
    if (!bytes) throw DecodeError(DecodeError::Kind::InvalidBase64);
    return std::move(*bytes);
}

} // namespace mg_crypto
