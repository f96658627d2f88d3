#include "hex.hpp"

#include <mg_crypto/base64.hpp>

#include <gtest/gtest.h>

#include <string>

namespace mg_crypto {
namespace {

using test::bytes_of;

std::string decode_error(std::string_view text, Bytes (*decode)(std::string_view)) {
    try {
        (void)decode(text);
    } catch (const DecodeError& e) {
        return e.what();
    }
    return "decoded";
}

std::string key_error(std::string_view text) {
    try {
        (void)decode_public_key(text);
    } catch (const DecodeError& e) {
        return e.what();
    }
    return "decoded";
}

// RFC 4648, section 10.
TEST(Base64, RfcVectorsRoundTrip) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(base64_encode(bytes_of(plain)), encoded);
        EXPECT_EQ(base64_decode(encoded), bytes_of(plain)) << encoded;
    }
    const Bytes high = {0xfb, 0xff, 0xbf};
    EXPECT_EQ(base64_encode(high), "+/+/");
    EXPECT_EQ(base64_decode("+/+/"), high);
}

TEST(Base64, StrictDecodingRefusesEverySecondSpelling) {
    const char* refused[] = {
        "Zg",       // padding missing
        "Zg=",      // padding short
        "Zh==",     // unused bits set
        "Zm9=",     // unused bits set
        "Zm9v\n",   // whitespace
        "Zm 9v",    // whitespace
        "Zg==Zg==", // padding inside
        "=Zg=",     // padding first
        "Z===",     // lone symbol
        "Zm9v====", // padding without data
        "-_-_",     // URL-safe alphabet
        "Zm9v*A==", // foreign character
    };
    for (const char* text : refused) {
        EXPECT_EQ(decode_error(text, base64_decode), "invalid base64") << text;
    }
}

TEST(PublicKeyText, DecodesExactly32Bytes) {
    const Bytes key =
        test::from_hex("8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
    const std::string text = base64_encode(key);
    ASSERT_EQ(text.size(), 44u);
    const PublicKey decoded = decode_public_key(text);
    EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), key.begin(), key.end()));
}

TEST(PublicKeyText, RefusesMalformedTextAndOtherLengths) {
    const std::string key = base64_encode(Bytes(32, 0x11)); // "ERER...EQ="
    ASSERT_EQ(key.back(), '=');
    std::string leftover = key;
    leftover[42] = 'R'; // low two bits of the last symbol set

    EXPECT_EQ(key_error(key.substr(0, 43)), "invalid base64");
    EXPECT_EQ(key_error(leftover), "invalid base64");
    EXPECT_EQ(key_error(base64_encode(Bytes(31, 0x11))), "public key must be 32 bytes");
    EXPECT_EQ(key_error(base64_encode(Bytes(33, 0x11))), "public key must be 32 bytes");
    EXPECT_EQ(key_error(""), "public key must be 32 bytes");

    try {
        (void)decode_public_key(base64_encode(Bytes(31, 0)));
        FAIL();
    } catch (const DecodeError& e) {
        EXPECT_EQ(e.kind(), DecodeError::Kind::BadKeyLength);
    }
}

TEST(Base64Url, RoundTripsWithoutPadding) {
    const std::pair<Bytes, const char*> cases[] = {
        {{}, ""},
        {bytes_of("f"), "Zg"},
        {bytes_of("fo"), "Zm8"},
        {bytes_of("foo"), "Zm9v"},
        {{0xfb, 0xff, 0xbf}, "-_-_"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(base64url_encode(plain), encoded);
        EXPECT_EQ(base64url_decode(encoded), plain) << encoded;
    }
}

TEST(Base64Url, RefusesPaddingForeignCharactersAndSetUnusedBits) {
    for (const char* text : {"Zg==", "Zm8=", "+/+/", "Zh", "Zm9", "Z", "Zm9vY", "Zm 9v"}) {
        EXPECT_EQ(decode_error(text, base64url_decode), "invalid base64") << text;
    }
}

} // namespace
} // namespace mg_crypto
