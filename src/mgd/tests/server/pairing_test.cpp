/*
 * Checks what the pairing code hands out and leaves on disk: links, the local token, the local
 * pairing file, invites and the QR code. The functions are called directly on the App of a running
 * Daemon, since links and the pairing file contain its identity and the port it really bound.
 * Files are checked for their permissions as well as their content.
 */
#include "harness.hpp"

#include <sys/stat.h>

#include <fstream>

#include "mg_crypto/base64.hpp"
#include "mgd/app/pairing.hpp"
#include "mgd/tests/support/mgd_process.hpp"

namespace mgd::testing {
namespace {

// Keeps the permission bits and drops the file type. A file that cannot be read by stat leaves the
// zeroed struct and gives 0, which no expectation here accepts.
unsigned mode_of(const std::filesystem::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 0777;
}

TEST(Pairing, FormEncoding) {
    struct Case {
        std::string in, out;
    };
    // These are the rules of HTML form encoding, not of plain percent-encoding: a space becomes
    // "+", "*" stays and "~" is escaped. Text outside ASCII is escaped byte by byte, so the two
    // UTF-8 bytes of "é" give two escapes.
    std::vector<Case> cases = {{"Studio.local:6770", "Studio.local%3A6770"}, {"a:1,b:2", "a%3A1%2Cb%3A2"},
                               {"My Mac", "My+Mac"},                         {"*-._~", "*-._%7E"},
                               {"é", "%C3%A9"},                              {"a/b?c=d&e", "a%2Fb%3Fc%3Dd%26e"}};
    for (const auto& c : cases) EXPECT_EQ(app::pairing::form_encode(c.in), c.out) << c.in;
}

TEST(Pairing, LinkCarriesTheAddressesAndTheRelayWhenThereIsOne) {
    core::RunArgs plain;
    Daemon d(plain);
    auto& app = d.app();
    auto link = app::pairing::pairing_url(app, "tok");
    auto key = mg_crypto::base64url_encode(app.identity.keys.public_key());
    // Compares the whole link, so the order of the fields is fixed too. Without a pairing address
    // in the arguments, the link falls back to the host name with ".local" and the bound port.
    EXPECT_EQ(link, "mossygecko://pair?host=" + app.identity.host_id + "&name=" + app::pairing::form_encode(app.identity.host_name) +
                        "&key=" + key + "&token=tok&addr=" + app::pairing::form_encode(app.identity.host_name) + ".local%3A" +
                        std::to_string(d.port()));
    // 32 key bytes are 256 bits, and at 6 bits a character that takes 43 characters without
    // padding.
    EXPECT_EQ(key.size(), 43u);

    core::RunArgs with;
    with.pairing_address = {"a:1", "b:2"};
    Daemon e(with);
    auto link2 = app::pairing::pairing_url(e.app(), "tok");
    // The addresses are joined before encoding, so the comma between them appears as %2C.
    EXPECT_NE(link2.find("&addr=a%3A1%2Cb%3A2"), std::string::npos) << link2;
    EXPECT_EQ(link2.find("relay="), std::string::npos);
}

TEST(Pairing, LocalTokenIsTrimmedAndPrivate) {
    Daemon d;
    auto root = d.app().paths.root;
    auto first = app::pairing::local_token(root);
    EXPECT_EQ(first.size(), 32u);
    EXPECT_EQ(mode_of(root / "local.token"), 0600u);
    EXPECT_EQ(app::pairing::local_token(root), first);

    {
        // The temporary stream closes at the end of the statement, so the text is in the file
        // before local_token() reads it.
        std::ofstream(root / "local.token") << "abc\n";
    }
    std::filesystem::permissions(root / "local.token", std::filesystem::perms(0644));
    EXPECT_EQ(app::pairing::local_token(root), "abc");
    // Reading an existing token also narrows its file from 0644 to 0600.
    EXPECT_EQ(mode_of(root / "local.token"), 0600u);

    std::filesystem::remove(root / "local.token");
    auto fresh = app::pairing::local_token(root);
    EXPECT_NE(fresh, first);
}

TEST(Pairing, LocalPairingFile) {
    Daemon d;
    auto& app = d.app();
    auto file = app.paths.local_pairing();
    {
        // An old file with wider permissions must lose both its content and its mode. A mode given
        // when opening a file applies only if the file is created, so it would not be enough here.
        std::ofstream(file) << "old";
    }
    std::filesystem::permissions(file, std::filesystem::perms(0644));
    app::pairing::write_local_pairing(app);
    EXPECT_EQ(mode_of(file), 0600u);
    auto text = slurp(file);
    // Byte for byte, with two-space indentation and no newline at the end. The pid is this
    // process's own because the daemon runs inside the test.
    std::string expected = "{\n  \"hostId\": \"" + app.identity.host_id + "\",\n  \"hostName\": \"" + app.identity.host_name +
                           "\",\n  \"hostKey\": \"" + mg_crypto::base64_encode(app.identity.keys.public_key()) +
                           "\",\n  \"port\": " + std::to_string(d.port()) + ",\n  \"token\": \"" +
                           app::pairing::local_token(app.paths.root) + "\",\n  \"pid\": " + std::to_string(::getpid()) + "\n}";
    EXPECT_EQ(text, expected);
}

TEST(Pairing, InvitesAreStoredAsDigestsAndPrintedWithTheirBlock) {
    Daemon d;
    auto invite = app::pairing::create_invite(d.app(), 15);
    EXPECT_EQ(invite.token.size(), 32u);
    EXPECT_NE(invite.url.find("&token=" + invite.token + "&"), std::string::npos);
    // The clear token does not take the invite; its digest does.
    EXPECT_FALSE(d.app().store.take_invite(invite.token, store::now()));
    // Taking an invite uses it up, so the failed attempt with the clear token has to come first.
    EXPECT_TRUE(d.app().store.take_invite(app::pairing::invite_digest(invite.token), store::now()));
    auto second = app::pairing::create_invite(d.app(), 15);
    EXPECT_NE(second.token, invite.token);
    // At most 900000 ms remain, as some time may have passed since the invite was made.
    EXPECT_LE(second.expiresAt - store::now(), 15 * 60000);

    auto block = app::pairing::pairing_block(d.app(), invite.url, "valid 15 minutes");
    EXPECT_EQ(block.rfind("\nPair a device with " + d.app().identity.host_name + " (" + d.app().identity.host_id + "):\n", 0), 0u);
    EXPECT_NE(block.find("\n" + invite.url + "\n(valid 15 minutes)\n\n"), std::string::npos);
}

TEST(Pairing, QrCodeIsSquareWithItsQuietZone) {
    auto qr = app::pairing::render_qr("mossygecko://pair?host=0123456789abcdef");
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The step moves start past the newline before searching again. Text after the last newline
    // would not be collected.
    for (auto nl = qr.find('\n'); nl != std::string::npos; start = nl + 1, nl = qr.find('\n', start))
        lines.push_back(qr.substr(start, nl - start));
    ASSERT_GT(lines.size(), 10u);
    // Top rows are the quiet zone: blank; every line spans the same number of cells.
    EXPECT_EQ(lines[0].find_first_not_of(' '), std::string::npos);
    EXPECT_EQ(lines[1].find_first_not_of(' '), std::string::npos);
    // Counts characters, not bytes: UTF-8 continuation bytes (10xxxxxx) are skipped, so a block
    // character of three bytes is one cell.
    auto cells = [](const std::string& l) {
        std::size_t n = 0;
        for (unsigned char c : l)
            if ((c & 0xC0) != 0x80) ++n;
        return n;
    };
    for (const auto& l : lines) EXPECT_EQ(cells(l), cells(lines[0]));
    // Each text line shows two rows of the square, rounded up for an odd size: 37 cells across
    // need (37 + 1) / 2 = 19 lines. The two blank lines at the top are therefore four rows of
    // quiet zone.
    EXPECT_EQ(lines.size(), (cells(lines[0]) + 1) / 2);
}

TEST(Pairing, OpenInviteNeedsTheToken) {
    Daemon d;
    try {
        // Default arguments hold no open token, so this must throw before any invite is printed.
        app::pairing::print_open_invite(d.app());
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "MG_OPEN_PAIRING_TOKEN is not set");
    }
}

} // namespace
} // namespace mgd::testing
