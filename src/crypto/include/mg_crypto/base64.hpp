#pragma once

#include <mg_crypto/bytes.hpp>

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace mg_crypto {

class DecodeError : public std::runtime_error {
public:
    enum class Kind {
        InvalidBase64, // text: "invalid base64"
        BadKeyLength,  // text: "public key must be 32 bytes"
    };

    explicit DecodeError(Kind kind);

    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

// Standard alphabet with "=" padding.
std::string base64_encode(std::span<const std::uint8_t> bytes);

// Strict standard base64: padding required, no whitespace or other characters, and the
// unused bits of the last character must be zero, so every byte string has one spelling.
// Throws DecodeError (InvalidBase64).
Bytes base64_decode(std::string_view text);

// A public key as it travels in the hellos: strict base64 of exactly 32 bytes (44 characters).
// Throws DecodeError: InvalidBase64, or BadKeyLength for valid base64 of another length.
PublicKey decode_public_key(std::string_view text);

// URL-safe alphabet ("-" and "_") without padding, for tokens.
std::string base64url_encode(std::span<const std::uint8_t> bytes);

// Strict counterpart of base64url_encode: no padding, zero unused bits.
// Throws DecodeError (InvalidBase64).
Bytes base64url_decode(std::string_view text);

} // namespace mg_crypto
