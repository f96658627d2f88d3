/*
 * Checks `is_valid_utf8` from both sides of the limits of well-formed UTF-8, with one table of
 * byte strings it must accept and one it must refuse.
 */
#include <mg_proto/utf8.hpp>

#include <gtest/gtest.h>

#include <string>

namespace mg_proto {
namespace { namespace MG_UNITY_ID {

TEST(Utf8, AcceptsWellFormedText) {
    for (const std::string& s : {
             // Empty text is valid, and the NUL needs its explicit length, since "\0" alone would
             // build an empty string. Most others sit at the ends of a sequence length or beside
             // the surrogate gap.
             std::string(),
             std::string("plain ascii"),
             std::string("\0", 1),
             std::string("\xc2\x80"),         // U+0080
             std::string("\xdf\xbf"),         // U+07FF
             std::string("\xe0\xa0\x80"),     // U+0800
             std::string("\xed\x9f\xbf"),     // U+D7FF
             std::string("\xee\x80\x80"),     // U+E000
             std::string("\xef\xbf\xbf"),     // U+FFFF
             std::string("\xf0\x90\x80\x80"), // U+10000
             std::string("\xf4\x8f\xbf\xbf"), // U+10FFFF
             std::string("gr\xc3\xbc\xc3\x9f \xf0\x9f\xa6\x8e"),
         }) {
        EXPECT_TRUE(is_valid_utf8(s)) << s;
    }
}

// Overlong forms decode to a value that fits fewer bytes: e0 9f bf gives U+07FF, which df bf
// already holds. f4 90 80 80 would be U+110000, one past the last code point.
TEST(Utf8, RefusesIllFormedText) {
    const std::pair<const char*, std::string> cases[] = {
        {"lone continuation", "\x80"},
        {"overlong two-byte", "\xc0\xaf"},
        {"overlong two-byte C1", "\xc1\xbf"},
        {"overlong three-byte", "\xe0\x9f\xbf"},
        {"overlong four-byte", "\xf0\x8f\xbf\xbf"},
        {"high surrogate", "\xed\xa0\x80"},
        {"low surrogate", "\xed\xbf\xbf"},
        {"above U+10FFFF", "\xf4\x90\x80\x80"},
        {"lead F5", "\xf5\x80\x80\x80"},
        {"lead FF", "\xff"},
        {"truncated two-byte", "a\xc3"},
        {"truncated four-byte", "\xf0\x9f\xa6"},
        {"bad second continuation", "\xe2\x82\x41"},
        {"bad third continuation", "\xf0\x9f\xa6\x41"},
    };
    for (const auto& [name, s] : cases) {
        // A failure prints the name, as the bytes themselves are not readable text.
        EXPECT_FALSE(is_valid_utf8(s)) << name;
    }
}

} } // namespace
} // namespace mg_proto
