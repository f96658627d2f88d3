// The installer against a local HTTPS server: archives of each kind, the digest and size checks,
// the https rule on every redirect, hostile archive entries, and what a refusal leaves (nothing
// new, the earlier installation untouched).
#include <gtest/gtest.h>

#include "archives.hpp"
#include "files.hpp"
#include "https_server.hpp"
#include "mgd/agents/install/extract.hpp"
#include "mgd/agents/install/install.hpp"
#include "mgd/agents/registry/files.hpp"
#include "mgd/tests/support/temp_dir.hpp"
#include "mgd/updates/state.hpp"

namespace mgd::registry_testing {
namespace {

namespace reg = mgd::agents::registry;
namespace inst = mgd::agents::install;

std::vector<std::string> entries_of(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        out.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted to give a repeatable result.
    std::sort(out.begin(), out.end());
    return out;
}

// Each test gets its own server and installation root. Tests publish an archive, call run() and
// then look at the error text, the installed files and the server's hit counts.
class Install : public ::testing::Test {
protected:
    // This relies on the order of the members: dir_ must exist before the server writes its
    // certificate there, and ca_ takes its value from the server.
    Install() : server_(dir_ / "tls"), ca_("MG_CA_FILE", server_.certificate().c_str()) {}

    fs::path install_dir() const { return dir_ / "providers" / "demo" / "1.0"; }

    // A catalogue agent whose archive is `bytes` served at `target`; `digest` replaces the real
    // sha256 ("" for none).
    reg::CatalogAgent publish(const std::string& target, const std::string& bytes, std::string cmd = "bin/agent",
                              std::optional<std::string> digest = std::nullopt) {
        // Routing the same target again replaces the earlier reply, which lets a test serve a
        // different build at an unchanged URL.
        server_.route(target, Reply{200, bytes, {}, false});
        return agent(server_.url(target), std::move(cmd), digest ? *digest : sha256_hex(bytes));
    }
    static reg::CatalogAgent agent(std::string url, std::string cmd, std::string digest) {
        reg::Binary binary{std::move(url), std::move(cmd), std::nullopt, {}, {}};
        if (!digest.empty())
            binary.sha256 = std::move(digest);
        // The binary is filed under the running machine's own platform key, so the installer finds
        // an entry on whichever system the tests run.
        std::map<std::string, reg::Binary> binaries{{std::string(reg::platform()), binary}};
        return reg::CatalogAgent{"demo", "Demo", "1.0", "A test agent", reg::Distribution{binaries, {}, {}}};
    }

    // The install's error text, nested causes included; "" when it succeeded.
    std::string run(const reg::CatalogAgent& a) {
        try {
            // The argument that allows a missing digest is left out, so an agent without one is
            // refused here; a test that wants to allow it calls the installer directly.
            inst::install(a, install_dir());
        } catch (const std::exception& e) {
            return updates::error_text(e);
        }
        return {};
    }

    // Only the installation folder (when there is one) is left in the agent folder.
    void expect_no_leftovers(const std::string& label) {
        // An early refusal may come before the agent folder is created, and then there is nothing
        // to check. Otherwise a name other than "1.0", such as a temporary folder beside it, fails
        // the test.
        std::error_code ec;
        if (!fs::exists(install_dir().parent_path(), ec))
            return;
        for (const auto& name : entries_of(install_dir().parent_path()))
            EXPECT_EQ(name, "1.0") << label;
    }

    testing::TempDir dir_;
    HttpsServer server_;
    testing::ScopedEnv ca_;
};

TEST_F(Install, ArchivesOfEachKindInstallTheirCommand) {
    struct Case {
        std::string target;
        std::string bytes;
        std::string cmd;
    };
    // The command is packed with mode 0644 on purpose: the 0755 expected after installation must
    // come from the installer, not from the archive.
    const std::vector<Entry> tree{{"bin", "", 0755, Entry::folder}, {"bin/agent", agent_script, 0644}};
    const std::vector<Case> cases{
        {"/demo.tar.gz", make_archive(Format::tar_gzip, tree), "bin/agent"},
        // The kind is read from the path in lower case, whatever the query says.
        {"/demo-linux.TGZ?x=.zip", make_archive(Format::tar_gzip, tree), "bin/agent"},
        {"/demo.tar.bz2", make_archive(Format::tar_bzip2, tree), "bin/agent"},
        {"/demo.zip", make_archive(Format::zip, tree), "bin/agent"},
        // Anything else is the program itself.
        {"/demo-agent", agent_script, "bin/agent"},
        {"/demo.tar.xz", agent_script, "agent"},
    };
    for (const auto& c : cases) {
        // Most cases share the command bin/agent. Without this removal the next case would find it
        // already installed and would not download its own archive.
        fs::remove_all(dir_ / "providers");
        auto a = publish(c.target, c.bytes, c.cmd);
        ASSERT_EQ(run(a), "") << c.target;
        EXPECT_EQ(slurp(install_dir() / c.cmd), agent_script) << c.target;
        EXPECT_EQ(mode_of(install_dir() / c.cmd), 0755u) << c.target;
        expect_no_leftovers(c.target);
    }
}

TEST_F(Install, AnUpperCaseDigestMatchesAndAWrongOneLeavesTheOldInstallation) {
    auto bytes = make_archive(Format::tar_gzip, {{"bin/agent", agent_script}});
    auto digest = sha256_hex(bytes);
    // The catalogue digest is made upper case while sha256_hex() gives the original spelling, so
    // the first installation passes only if letter case is ignored.
    std::transform(digest.begin(), digest.end(), digest.begin(), ::toupper);
    ASSERT_EQ(run(publish("/demo.tgz", bytes, "bin/agent", digest)), "");

    // A newer build of the same version under a wrong digest: refused, the old one stays.
    fs::permissions(install_dir() / "bin/agent", fs::perms(0644));
    auto other = make_archive(Format::tar_gzip, {{"bin/agent", "#!/bin/sh\necho evil\n"}});
    // The digest given belongs to the first archive while the server now sends the second, so the
    // two cannot match. The old script must still be in place afterwards.
    EXPECT_EQ(run(publish("/demo.tgz", other, "bin/agent", sha256_hex(bytes))),
              "Archive checksum does not match registry");
    EXPECT_EQ(slurp(install_dir() / "bin/agent"), agent_script);
    expect_no_leftovers("mismatch");
}

TEST_F(Install, AnArchiveWithoutADigestInstallsOnlyWhenAllowed) {
    auto bytes = make_archive(Format::tar_gzip, {{"bin/agent", agent_script}});
    server_.route("/demo.tgz", Reply{200, bytes, {}, false});
    auto a = agent(server_.url("/demo.tgz"), "bin/agent", "");
    EXPECT_EQ(run(a), inst::no_digest);
    // No request was made: the missing digest is noticed before the download starts.
    EXPECT_EQ(server_.hits("/demo.tgz"), 0);
    // The third argument allows the missing digest. An exception here fails the test, so no error
    // text needs checking.
    inst::install(a, install_dir(), true);
    EXPECT_EQ(slurp(install_dir() / "bin/agent"), agent_script);
    expect_no_leftovers("allowed");
}

TEST_F(Install, AnAlreadyInstalledCommandIsNotDownloadedAgain) {
    write_file(install_dir() / "bin/agent", agent_script, fs::perms(0755));
    // These bytes could not be unpacked, so an empty error already suggests that they were not
    // used; the hit count of 0 confirms that they were never fetched.
    auto a = publish("/demo.tgz", "not an archive");
    EXPECT_EQ(run(a), "");
    EXPECT_EQ(server_.hits("/demo.tgz"), 0);
}

TEST_F(Install, RefusalsBeforeAndDuringTheDownload) {
    auto good = make_archive(Format::tar_gzip, {{"bin/agent", agent_script}});
    server_.route("/good.tgz", Reply{200, good, {}, false});
    // Ten redirects are followed; the eleventh is not.
    for (int i = 0; i < 11; ++i)
        server_.route("/hop" + std::to_string(i), redirect_to(server_.url(i == 10 ? "/good.tgz" : "/hop" + std::to_string(i + 1))));
    server_.route("/to-http", redirect_to("http://127.0.0.1:1/good.tgz"));
    // The body is one byte, but the header declares one byte more than the limit, so the refusal
    // must come from the declared length and no large body has to be sent.
    server_.route("/declared-too-large.tgz",
                  Reply{200, "x", {{"Content-Length", std::to_string(inst::max_download + 1)}}, false, true});
    const std::string hash = sha256_hex(good);
    struct Case {
        std::string label;
        reg::CatalogAgent agent;
        std::vector<std::string> expected; // parts of the message, in order
    };
    // An empty digest here means the correct one for good.tgz. The "no digest" case has to call
    // agent() directly to leave it out.
    auto a = [&](std::string url, std::string cmd = "bin/agent", std::string digest = "") {
        return agent(std::move(url), std::move(cmd), digest.empty() ? hash : digest);
    };
    // An empty expected list means that the installation must succeed. Several entries are an
    // outer message followed by its cause.
    std::vector<Case> cases{
        {"plain http", a("http://127.0.0.1:1/good.tgz"), {"Registry downloads must use HTTPS"}},
        {"redirect to http", a(server_.url("/to-http")),
         {"error following redirect", "Registry downloads must use HTTPS"}},
        {"eleven redirects", a(server_.url("/hop0")), {"error following redirect", "Too many redirects"}},
        {"ten redirects", a(server_.url("/hop1")), {}},
        {"declared too large", a(server_.url("/declared-too-large.tgz")), {"Download exceeds 512 MB"}},
        {"not found", a(server_.url("/missing.tgz")), {"HTTP status 404"}},
        {"no digest", agent(server_.url("/good.tgz"), "bin/agent", ""), {std::string(inst::no_digest)}},
        {"climbing command", a(server_.url("/good.tgz"), "../agent"), {"Invalid registry command path"}},
        {"absolute command", a(server_.url("/good.tgz"), "/bin/sh"), {"Invalid registry command path"}},
        {"empty command", a(server_.url("/good.tgz"), ""), {"Invalid registry command path"}},
    };
    // This agent offers a package but no binary at all, so there is nothing to download for it.
    reg::CatalogAgent npx_only{"demo", "Demo", "1.0", "", reg::Distribution{std::nullopt, reg::Package{"demo@1", {}, {}}, {}}};
    cases.push_back({"package runner only", npx_only, {std::string(inst::no_binary)}});
    for (const auto& c : cases) {
        fs::remove_all(dir_ / "providers");
        std::string message = run(c.agent);
        if (c.expected.empty()) {
            EXPECT_EQ(message, "") << c.label;
            continue;
        }
        std::size_t at = 0;
        for (const auto& part : c.expected) {
            // Each search starts where the previous part was found, so "Too many redirects" must
            // not come before "error following redirect". Once a part is missing, the position is
            // npos and later parts fail too.
            at = message.find(part, at);
            EXPECT_NE(at, std::string::npos) << c.label << ": " << message;
        }
        EXPECT_FALSE(fs::exists(install_dir())) << c.label;
        expect_no_leftovers(c.label);
    }
    // One request shows that the oversized download was refused on the server's answer, and that
    // it was not tried again.
    EXPECT_EQ(server_.hits("/declared-too-large.tgz"), 1);
}

TEST_F(Install, HostileArchivesAreRefused) {
    fs::create_directories(dir_ / "outside");
    // The outside tool is a real executable, so the link to its absolute path would lead to a
    // runnable command. That case must be refused for where the link points, not for a missing
    // target.
    write_file(dir_ / "outside" / "tool", agent_script, fs::perms(0755));
    const fs::path outside_tool = dir_ / "outside" / "tool";
    struct Case {
        std::string label;
        Format format;
        std::vector<Entry> entries;
        std::string expected;
    };
    const std::string tar_unsafe(inst::tar_unsafe), tar_escapes(inst::tar_escapes);
    // In the "inside link" case, bin points to "." and up to "bin/..". As plain text that path
    // stays inside, but following bin first lands on the root, and ".." then climbs above it. A
    // hard link's target is reported as an unsafe path, not as an escaping link. Zip links are
    // refused even when they stay inside, as "real" does. The missing command and the folder in
    // its place are not hostile, but must leave nothing behind either.
    const std::vector<Case> cases{
        {"tar climbing path", Format::tar_gzip, {{"../evil", agent_script}, {"bin/agent", agent_script}}, tar_unsafe},
        {"tar absolute path", Format::tar_gzip, {{"/tmp/evil", agent_script}}, tar_unsafe},
        {"tar link out by ..", Format::tar_gzip,
         {{"bin/agent", "", 0777, Entry::symlink, "../../outside/tool"}}, tar_escapes},
        {"tar command linked to an outside file", Format::tar_gzip,
         {{"bin/agent", "", 0777, Entry::symlink, outside_tool.string()}}, tar_escapes},
        {"tar write through an inside link", Format::tar_bzip2,
         {{"bin", "", 0777, Entry::symlink, "."}, {"up", "", 0777, Entry::symlink, "bin/.."}}, tar_escapes},
        {"tar hard link out", Format::tar_gzip, {{"bin/agent", "", 0755, Entry::hardlink, "../outside/tool"}}, tar_unsafe},
        {"tar command missing", Format::tar_gzip, {{"README", "hello"}}, "No such file or directory"},
        {"tar command is a folder", Format::tar_gzip, {{"bin/agent", "", 0755, Entry::folder}},
         std::string(inst::no_executable)},
        {"zip climbing path", Format::zip, {{"../evil", agent_script}}, std::string(inst::zip_unsafe_path)},
        {"zip symlink inside", Format::zip,
         {{"bin/real", agent_script}, {"bin/agent", "", 0777, Entry::symlink, "real"}}, std::string(inst::zip_symlink)},
    };
    for (const auto& c : cases) {
        fs::remove_all(dir_ / "providers");
        // The name has to match the format, because the installer picks the unpacker from the URL
        // path.
        std::string target = c.format == Format::zip ? "/bad.zip" : c.format == Format::tar_bzip2 ? "/bad.tbz2" : "/bad.tgz";
        auto a = publish(target, make_archive(c.format, c.entries));
        std::string message = run(a);
        EXPECT_NE(message.find(c.expected), std::string::npos) << c.label << ": " << message;
        EXPECT_FALSE(fs::exists(install_dir())) << c.label;
        expect_no_leftovers(c.label);
        EXPECT_FALSE(fs::exists(dir_ / "evil")) << c.label;
        // The refusal must not have written through a link into the file outside.
        EXPECT_EQ(slurp(outside_tool), agent_script) << c.label;
    }
}

TEST_F(Install, InsideLinksAreKept) {
    // From bin, "../lib/agent-1.0" climbs one level to the root and down into lib, so it stays
    // inside the tree. This is the accepted counterpart of the escaping links.
    auto bytes = make_archive(Format::tar_gzip, {{"lib/agent-1.0", agent_script},
                                                 {"bin/agent", "", 0777, Entry::symlink, "../lib/agent-1.0"}});
    ASSERT_EQ(run(publish("/demo.tgz", bytes)), "");
    // The link itself must survive, not be replaced by a copy of its target; reading through it
    // then shows that it still resolves.
    EXPECT_TRUE(fs::is_symlink(install_dir() / "bin/agent"));
    EXPECT_EQ(slurp(install_dir() / "bin/agent"), agent_script);
}

} // namespace
} // namespace mgd::registry_testing
