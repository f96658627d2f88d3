/*
 * Checks how host records are built from a pairing link, from pasted text or from the local
 * pairing JSON, then how a list of them survives being written and read back. The last test
 * follows a record through its first connection, where the key, name and token it holds may be
 * replaced. Everything runs on values in memory, so no daemon or event loop is needed. Malformed
 * input is expected to give an empty result, except in fromJson, which throws.
 */
#include <gtest/gtest.h>

#include "MGKit/Client/HostRecord.hpp"

namespace mgkit {
namespace { namespace MG_UNITY_ID {

// 5 + 38 = 43 characters, the length of 32 bytes in base64 without padding, and it holds both
// URL-safe characters, - and _.
const std::string key43 = "AbC-_" + std::string(38, 'x');

TEST(HostRecord, PairingLinkWithTheRequiredPartsOnly) {
    auto r = HostRecord::fromPairingLink("mossygecko://pair?host=0123456789abcdef&key=ab-_cd&token=t1");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id, "0123456789abcdef");
    // A link without a name shows the host id instead.
    EXPECT_EQ(r->name, r->id);
    // The key is turned into standard base64: - becomes +, _ becomes /, and the 6 characters are
    // padded to 8.
    EXPECT_EQ(r->hostKey, "ab+/cd==");
    EXPECT_EQ(r->pairingToken, "t1");
    EXPECT_TRUE(r->endpoints.empty());
    EXPECT_FALSE(r->relay);
    EXPECT_FALSE(r->isLocal);
    EXPECT_TRUE(r->isPairing());
}

TEST(HostRecord, KeyPadding) {
    // Padding fills up to a multiple of four: 43 needs one =, 42 needs two, and "abc=" is already
    // complete and gets none.
    const std::pair<std::string, std::size_t> cases[] = {{key43, 44}, {std::string(42, 'k'), 44}, {"abc=", 4}};
    for (const auto& [key, length] : cases) {
        auto r = HostRecord::fromPairingLink("mossygecko://pair?host=h&key=" + key + "&token=t");
        ASSERT_TRUE(r) << key;
        EXPECT_EQ(r->hostKey->size(), length) << key;
    }
    EXPECT_EQ(HostRecord::fromPairingLink("mossygecko://pair?host=h&key=" + key43 + "&token=t")->hostKey->substr(0, 5), "AbC+/");
}

TEST(HostRecord, AddressesNamesAndRelay) {
    // In the name a bare + is a space, while %2B is a real plus. The escaped colon in the first
    // address is decoded too, and of two host parts the first counts.
    auto r = HostRecord::fromPairingLink("mossygecko://pair?name=My+Mac%2B&addr=192.168.1.5%3A6770,10.0.0.2:6770&host=h&key=k"
                                         "&token=t&relay=https%3A%2F%2Frelay.example&host=ignored");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id, "h");
    EXPECT_EQ(r->name, "My Mac+");
    ASSERT_EQ(r->endpoints.size(), 2u);
    EXPECT_EQ(r->endpoints[0].toString(), "ws://192.168.1.5:6770");
    EXPECT_EQ(r->endpoints[1].toString(), "ws://10.0.0.2:6770");
    ASSERT_TRUE(r->relay);
    EXPECT_EQ(r->relayURL()->toString(), "https://relay.example/connect/h");
    auto urls = r->connectURLs();
    // Two direct endpoints and the relay, which comes last.
    ASSERT_EQ(urls.size(), 3u);
    EXPECT_EQ(urls.back(), *r->relayURL());

    // Empty pieces between commas are dropped, so one address is left, and an empty relay counts
    // as no relay.
    auto sparse = HostRecord::fromPairingLink("mossygecko://pair?host=h&key=k&token=t&addr=,,10.0.0.3:1,&relay=");
    ASSERT_TRUE(sparse);
    EXPECT_EQ(sparse->endpoints.size(), 1u);
    EXPECT_FALSE(sparse->relay);
    EXPECT_EQ(sparse->connectURLs(), sparse->endpoints);
}

TEST(HostRecord, LinksThatAreNotPairingLinks) {
    // Scheme and host match by exact case, and host, key and token are all required, the token
    // with a value. %zz is no hex escape, and %ff decodes to a byte that UTF-8 can't contain.
    const char* bad[] = {
        "MossyGecko://pair?host=h&key=k&token=t", "mossygecko://Pair?host=h&key=k&token=t",
        "mossygecko://pair?key=k&token=t",        "mossygecko://pair?host=h&token=t",
        "mossygecko://pair?host=h&key=k",         "mossygecko://pair?host=h&key=k&token",
        "mossygecko://pair?host=%zz&key=k&token=t", "mossygecko://pair?host=%ff&key=k&token=t",
        "mossygecko://pair",                      "https://pair?host=h&key=k&token=t",
    };
    for (const char* link : bad) EXPECT_FALSE(HostRecord::fromPairingLink(link)) << link;
    EXPECT_TRUE(HostRecord::fromPairingText("  mossygecko://pair?host=h&key=k&token=t\n"));
    EXPECT_FALSE(HostRecord::fromPairingText("not a link"));
}

TEST(HostRecord, StoredForm) {
    HostRecord r{"h", "Studio", std::string("k="), {QUrl("ws://10.0.0.2:6770")}, QUrl("https://relay.example"), std::nullopt, false};
    auto text = HostRecord::writeList({r});
    EXPECT_EQ(text.find("pairingToken"), std::string::npos);
    auto back = HostRecord::readList(text);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0], r);
    // A null key reads as no key, but an object without hostKey and isLocal throws.
    auto withNull = HostRecord::fromJson(mg_proto::json::parse(R"({"id":"h","name":"n","hostKey":null,"endpoints":[],"isLocal":false})"));
    EXPECT_FALSE(withNull.hostKey);
    EXPECT_THROW(HostRecord::fromJson(mg_proto::json::parse(R"({"id":"h","name":"n","endpoints":[]})")), mg_proto::json::Error);
    // Unlike fromJson, readList turns unreadable text into an empty list.
    EXPECT_TRUE(HostRecord::readList("{not json").empty());
    HostRecord local{"local", "me", std::string("k"), {QUrl("ws://127.0.0.1:7000")}, std::nullopt, std::string("tok"), true};
    // Holding a token isn't enough to be pairing: a local record keeps its token for good.
    EXPECT_FALSE(local.isPairing());
}

TEST(HostRecord, TheLocalRecordAndTheFirstConnection) {
    // The record's id is the fixed "local", not the hostId in the JSON, and the port becomes a
    // loopback address.
    auto local = HostRecord::fromLocalPairing(
        R"({"hostId":"0123456789abcdef","hostName":"Studio","hostKey":"k=","port":6770,"token":"tok","pid":1})");
    ASSERT_TRUE(local);
    EXPECT_EQ(local->id, "local");
    EXPECT_EQ(local->endpoints, std::vector<QUrl>{QUrl("ws://127.0.0.1:6770")});
    EXPECT_TRUE(local->isLocal);
    EXPECT_FALSE(local->relay);
    EXPECT_FALSE(HostRecord::fromLocalPairing(R"({"hostName":"Studio","hostKey":"k=","port":-1,"token":"t"})"));
    EXPECT_FALSE(HostRecord::fromLocalPairing("{"));

    // The local record keeps its token and is not changed once it has a key.
    EXPECT_FALSE(local->afterConnecting("other=", "Other"));
    // Without a key, the first connection fills it in and the token still stays.
    auto keyless = *local;
    keyless.hostKey.reset();
    auto localAfter = keyless.afterConnecting("k2=", "Studio 2");
    ASSERT_TRUE(localAfter);
    EXPECT_EQ(localAfter->pairingToken, "tok");
    EXPECT_EQ(localAfter->hostKey, "k2=");

    // For an invited host the token goes after connecting, and the name the host reports replaces
    // the one from the link.
    auto invited = HostRecord::fromPairingLink("mossygecko://pair?host=h&name=Old&key=k&token=once");
    auto paired = invited->afterConnecting("real=", "Studio");
    ASSERT_TRUE(paired);
    EXPECT_FALSE(paired->pairingToken);
    EXPECT_EQ(paired->name, "Studio");
    EXPECT_FALSE(paired->isPairing());

    // A link for a known host with another key is a change that needs the user's consent.
    EXPECT_TRUE(paired->keyChangedBy(*invited));
    // A key change needs the same id with a different key, so an equal key or another id doesn't
    // count.
    auto same = *invited;
    same.hostKey = "real=";
    EXPECT_FALSE(paired->keyChangedBy(same));
    auto elsewhere = *invited;
    elsewhere.id = "other";
    EXPECT_FALSE(paired->keyChangedBy(elsewhere));
}

} } // namespace
} // namespace mgkit
