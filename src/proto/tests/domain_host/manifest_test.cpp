// The release manifest: reading, the version compare and the lookup of this host's archive.

#include "support.hpp"

#include "mg_proto/domain/update.hpp"

namespace { namespace MG_UNITY_ID {

using namespace mg_proto::domain;
using domain_host_test::refusal;
namespace json = mg_proto::json;

// One value of the files map, without its key, so a test can put it under a platform of its
// choice. Reading takes sha256 as plain text, so a short "AB" will do here.
const char* file_entry = R"({"file":"mgd-macos-aarch64.tar.gz","url":"https://r/x.tgz","size":10,"sha256":"AB"})";

// Takes the inside of the files object without its braces, so an empty string gives a manifest
// with no files. Version 0.2.0 is what the lookups and error texts further down count on.
std::string manifest(std::string files) {
    return R"({"version":"0.2.0","published":"2025-01-02","files":{)" + files + "}}";
}

// Whitespace around the document is fine, unknown keys are skipped in the manifest and in a file
// entry, and published is kept as text without being read as a date.
TEST(DomainManifest, Reading) {
    auto m = read_release_manifest(std::string(" \n") +
                                   R"({"extra":[1],"version":"0.2.0","published":"yesterday","files":{"macos-aarch64":)" +
                                   file_entry + R"(,"linux-x86_64":{"file":"a","url":"u","size":1,"sha256":"s","note":{}}}})" +
                                   "\r\n\t");
    EXPECT_EQ(m.version, "0.2.0");
    EXPECT_EQ(m.published, "yesterday");
    ASSERT_EQ(m.files.size(), 2u);
    EXPECT_EQ(m.files.at("macos-aarch64").size, 10u);

    // files is a map, so a repeated platform key is no error and the later entry replaces the
    // earlier one. A repeated field of the manifest itself is refused, as the version row below
    // shows.
    auto twice = read_release_manifest(manifest(R"("k":{"file":"first","url":"u","size":1,"sha256":"s"},)"
                                                R"("k":{"file":"second","url":"u","size":2,"sha256":"s"})"));
    ASSERT_EQ(twice.files.size(), 1u);
    EXPECT_EQ(twice.files.at("k").file, "second");

    // The texts are std::string because manifest() returns temporaries that must live until the
    // loop. With two fields absent the first in declaration order is named, here version. An entry
    // may be an array, so [] fails there on its length, while files must be a map and refuses []
    // by type.
    const std::pair<std::string, std::string> refused[] = {
        {R"({"version":"1","published":"p"})", "missing field `files`"},
        {R"({"files":{}})", "missing field `version`"},
        {R"({"version":"1","version":"2","published":"p","files":{}})", "duplicate field `version`"},
        {manifest(R"("k":{"file":"f","url":"u","size":-1,"sha256":"s"})"), "invalid value: integer `-1`, expected u64"},
        {manifest(R"("k":{"file":"f","url":"u","size":1.5,"sha256":"s"})"), "invalid type: floating point `1.5`, expected u64"},
        {manifest(R"("k":{"file":"f","url":"u","size":"1","sha256":"s"})"), "invalid type: string \"1\", expected u64"},
        {manifest(R"("k":[])"), "invalid length 0, expected struct HostReleaseFile with 4 elements"},
        {R"({"version":"1","published":"p","files":[]})", "invalid type: sequence, expected a map"},
        {manifest("") + " {}", "trailing characters"},
        {manifest("") + "x", "trailing characters"},
        {"[]", "invalid length 0, expected struct HostReleaseManifest with 3 elements"},
        {"null", "invalid type: null, expected struct HostReleaseManifest"},
    };
    for (const auto& [text, error] : refused) EXPECT_EQ(refusal<HostReleaseManifest>(text), error) << text;
}

// Parts are compared as numbers from the left and a missing part counts as zero, so 1.0 equals
// 1.0.0. As text 0.1.9 would come after 0.1.19; as numbers 9 is below 19. Parts go up to the
// largest 64-bit unsigned value.
TEST(DomainManifest, VersionCompare) {
    struct Case {
        const char* a;
        const char* b;
        std::strong_ordering order;
    } cases[] = {
        {"0.1.19", "0.1.19", std::strong_ordering::equal},
        {"1.0", "1.0.0", std::strong_ordering::equal},
        {"1", "1.0.0.0", std::strong_ordering::equal},
        {"0.1.19.1", "0.1.19", std::strong_ordering::greater},
        {"0.1.20", "0.1.19", std::strong_ordering::greater},
        {"0.1.9", "0.1.19", std::strong_ordering::less},
        {"0.10", "0.9.9", std::strong_ordering::greater},
        {"18446744073709551615", "18446744073709551614", std::strong_ordering::greater},
        {"0.0", "0", std::strong_ordering::equal},
    };
    for (const auto& c : cases) EXPECT_EQ(compare_versions(c.a, c.b), c.order) << c.a << " vs " << c.b;

    // A version is runs of digits with single dots between them: signs, spaces, letters and empty
    // parts are refused. 18446744073709551616 is one above the 64-bit limit and is refused too,
    // not wrapped to 0. The message repeats the text as it was given.
    for (const char* bad : {"1.x", "", "1..2", "1.", ".1", "-1", "+1", " 1", "1.2 ", "18446744073709551616", "v1"}) {
        try {
            compare_versions(bad, "1");
            ADD_FAILURE() << "accepted " << bad;
        } catch (const UpdateError& e) {
            EXPECT_EQ(std::string(e.what()), "Invalid version " + std::string(bad));
        }
    }
}

TEST(DomainManifest, PlatformLookup) {
#if defined(__APPLE__) && defined(__aarch64__)
    EXPECT_EQ(release_platform_key(), "macos-aarch64");
#elif defined(__linux__) && defined(__x86_64__)
    EXPECT_EQ(release_platform_key(), "linux-x86_64");
#elif defined(__linux__) && defined(__aarch64__)
    EXPECT_EQ(release_platform_key(), "linux-aarch64");
#endif
    auto m = read_release_manifest(manifest(std::string(R"("macos-aarch64":)") + file_entry));
    EXPECT_TRUE(offers_newer(m, "0.1.19"));
    EXPECT_FALSE(offers_newer(m, "0.2.0.0"));
    EXPECT_FALSE(offers_newer(m, "0.3"));
    EXPECT_EQ(release_file(m, "macos-aarch64").file, "mgd-macos-aarch64.tar.gz");
    try {
        release_file(m, "linux-x86_64");
        ADD_FAILURE();
    } catch (const UpdateError& e) {
        EXPECT_EQ(std::string(e.what()), "Release 0.2.0 has no host for linux-x86_64");
    }

    // The download is written under "file": only a plain name is taken.
    struct Case {
        // A std::string with an explicit length is needed for the last name, since a plain C
        // string would end at the zero byte and test just "a". Names equal to "." or ".." are
        // refused, but "..mgd" merely begins with dots and is accepted.
        std::string name;
        bool plain;
    } names[] = {{"mgd.tar.gz", true}, {"..mgd", true}, {"", false}, {".", false}, {"..", false},
                 {"../mgd", false}, {"/tmp/mgd", false}, {"a/b", false}, {std::string("a\0b", 3), false}};
    for (const auto& c : names) {
        EXPECT_EQ(is_plain_file_name(c.name), c.plain) << c.name;
        // A fresh copy for each name leaves m with its good entry. The rule is checked twice, by
        // itself and through release_file, which must throw and not hand out an entry with such a
        // name.
        HostReleaseManifest bad = m;
        bad.files["macos-aarch64"].file = c.name;
        if (c.plain) {
            EXPECT_EQ(release_file(bad, "macos-aarch64").file, c.name);
        } else {
            EXPECT_THROW(release_file(bad, "macos-aarch64"), UpdateError) << c.name;
        }
    }
    HostReleaseManifest up = m;
    up.files["macos-aarch64"].file = "../../bin/mgd";
    try {
        release_file(up, "macos-aarch64");
        ADD_FAILURE() << "took a path as the file name";
    } catch (const UpdateError& e) {
        EXPECT_EQ(std::string(e.what()),
                  R"(Release 0.2.0 names the file "../../bin/mgd" for macos-aarch64, which is not a plain file name)");
    }

    // Hex digits match in either case, but the length must be the same: dropping the first digit
    // fails. The last check keeps the length and changes the first digit from 9 to 0.
    const std::string digest = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
    EXPECT_TRUE(sha256_matches("9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08", digest));
    EXPECT_TRUE(sha256_matches(digest, digest));
    EXPECT_FALSE(sha256_matches(digest.substr(1), digest));
    EXPECT_FALSE(sha256_matches("0" + digest.substr(1), digest));
}

} } // namespace
