// The install's blocking middle against a loopback release server: manifest, download, checks,
// unpacking and the folder swap, and what every refusal leaves behind (nothing).
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>

#include "loopback_server.hpp"
#include "mgd/tests/support/mgd_process.hpp"
#include "mgd/tests/support/temp_dir.hpp"
#include "mgd/updates/http.hpp"
#include "mgd/updates/unpack.hpp"
#include "mgd/updates/updates.hpp"
#include "tarball.hpp"

namespace mgd::updates_testing {
namespace {

namespace fs = std::filesystem;
namespace dom = mg_proto::domain;
using updates::Updates;

// What bin/mgd holds before an install. Comparing the whole content afterwards shows whether the
// host was touched.
const std::string original_daemon = "#!/bin/sh\necho mgd 0.1.19\n";

// Creates the parent folders as needed and replaces a file that exists. The temporary stream
// closes at the end of the statement, so the content is on file when the function returns.
void write(const fs::path& p, const std::string& content) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
}

// Anything of the install task's own left in `folder`: update folders and ".previous".
std::vector<std::string> leftovers(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) {
        auto name = e.path().filename().string();
        if (name.find(".update-") != std::string::npos || name.find(".previous") != std::string::npos)
            out.push_back(name);
    }
    return out;
}

// A host folder "host" in a fresh folder, a release server, and the update state of that host.
class Release : public ::testing::Test {
protected:
    // updates_ takes host_, which comes from root_ and dir_, so these members must keep their
    // order of declaration.
    Release()
        : root_(fs::canonical(dir_.path())), host_(root_ / "host"),
          updates_(updates::Install{dom::InstallKind::Tarball, host_}) {
        write(host_ / "mossygecko-host", "");
        write(host_ / "bin/mgd", original_daemon);
    }

    // Serves `tarball` as /host.tar.gz under a manifest for version 99.0; `edit` may change the
    // manifest's entry first.
    void publish(const std::string& tarball, const std::function<void(dom::HostReleaseFile&)>& edit = {},
                 bool chunked = false) {
        dom::HostReleaseFile f{"host.tar.gz", server_.url("/host.tar.gz"), tarball.size(), sha256_of(tarball)};
        // The size and digest are right until edit runs, so each case falsifies only what it
        // names.
        if (edit)
            edit(f);
        server_.route("/download/host.json", Reply{200, manifest("99.0", platform, f), {}, false});
        // Only the tarball is ever sent chunked. Such a response has no Content-Length, so its
        // size shows only as the bytes arrive.
        server_.route("/host.tar.gz", Reply{200, tarball, {}, chunked});
    }

    // Runs the file part of an install on the calling thread, with 0.1.19 as the running version,
    // and returns the version installed. Failures come out as exceptions.
    std::string install() {
        return updates::install_files(updates_, events_, host_, server_.url("/download/host.json"), "0.1.19");
    }

    // The install fails with a message holding `expected` and leaves the host as it was.
    void expect_refused(const std::string& expected, const std::string& label) {
        try {
            install();
            // ADD_FAILURE does not leave the function, so the checks of the host below run whether
            // or not the install threw.
            ADD_FAILURE() << label << ": installed";
        } catch (const std::exception& e) {
            EXPECT_NE(updates::error_text(e).find(expected), std::string::npos)
                << label << ": " << updates::error_text(e);
        }
        EXPECT_EQ(testing::slurp(host_ / "bin/mgd"), original_daemon) << label;
        // leftovers() also reports ".previous" folders, so a test that uses this function must not
        // create one beforehand.
        EXPECT_EQ(leftovers(root_), std::vector<std::string>{}) << label;
    }

    testing::TempDir dir_;
    fs::path root_, host_;
    LoopbackServer server_;
    // Declared before updates_ and handed to install_files with it. A test that wants to see the
    // announcements has to subscribe before it installs.
    core::events::Broadcast events_{4096};
    Updates updates_;
};

TEST_F(Release, InstallSwapsTheNewHostInAndKeepsTheOldOneBeside) {
    // The replaced folder of an earlier update gives way to this one's.
    write(root_ / "host.previous/bin/mgd", "older");
    auto entries = host_entries();
    entries.push_back(folder("lib"));
    entries.push_back(symlink("lib/mgd-link", "../bin/mgd")); // links inside the host are fine
    entries.push_back(file("share/notes.txt", "extra entries come along"));
    publish(make_tarball(entries));
    // Nothing runs this context: the events are collected with try_next() after the install, which
    // does not wait. It is declared before the subscription so that it outlives it.
    boost::asio::io_context io;
    auto sub = events_.subscribe(io.get_executor());

    EXPECT_EQ(install(), "99.0");

    EXPECT_EQ(testing::slurp(host_ / "bin/mgd"), release_script);
    // The execute bit has to survive unpacking, or the new daemon could not be started.
    EXPECT_NE(fs::status(host_ / "bin/mgd").permissions() & fs::perms::owner_exec, fs::perms::none);
    // Reads the text of the link without following it, so this shows that the relative target was
    // kept as written.
    EXPECT_EQ(fs::read_symlink(host_ / "lib/mgd-link"), "../bin/mgd");
    EXPECT_EQ(testing::slurp(host_ / "share/notes.txt"), "extra entries come along");
    EXPECT_EQ(testing::slurp(root_ / "host.previous/bin/mgd"), original_daemon);
    // The one folder left is the replaced host. The "older" one from before is gone, and so is the
    // update folder.
    EXPECT_EQ(leftovers(root_), std::vector<std::string>{"host.previous"});
    auto state = updates_.state();
    // install_files stops at this phase. The later ones, waiting for agents and restarting, belong
    // to its caller.
    EXPECT_EQ(state.phase, dom::HostUpdatePhase::Installing);
    EXPECT_EQ(state.downloadSize, state.downloaded);
    EXPECT_GT(state.downloaded, 0u);
    // The byte counts were announced before the phase moved on.
    int announced = 0;
    // Drains what has been queued and stops at the first result that is not an event.
    for (auto got = sub.try_next(); std::holds_alternative<core::events::EventPtr>(got); got = sub.try_next())
        ++announced;
    EXPECT_GE(announced, 3);
}

TEST_F(Release, AnUpperCaseDigestIsTheSameDigest) {
    auto tarball = make_tarball(host_entries());
    publish(tarball, [](dom::HostReleaseFile& f) {
        // Digits stay as they are and only a to f change. The cast to unsigned char is needed
        // because toupper is undefined for negative values other than EOF.
        for (auto& c : f.sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    });
    EXPECT_EQ(install(), "99.0");
}

TEST_F(Release, DownloadsThatAreNotTheReleaseAreRefused) {
    const auto tarball = make_tarball(host_entries());
    const auto size = std::to_string(tarball.size());
    struct Case {
        std::string label;
        std::function<void(dom::HostReleaseFile&)> edit;
        bool chunked;
        std::string expected;
    };
    // For a tarball of N bytes, an entry of N-1 makes it too large and one of N+1 makes it too
    // short. The too-large case is run with and without chunking, since the excess must be caught
    // both when the length is announced and when it only shows during the transfer. The last two
    // cases change nothing but the URL.
    const Case cases[] = {
        {"tampered", [](dom::HostReleaseFile& f) { f.sha256 = sha256_of("something else"); }, false,
         "host.tar.gz does not match its sha256"},
        {"larger than declared in the manifest", [](dom::HostReleaseFile& f) { f.size -= 1; }, false,
         "host.tar.gz is larger than " + std::to_string(tarball.size() - 1) + " bytes"},
        {"larger, found while streaming", [](dom::HostReleaseFile& f) { f.size -= 1; }, true,
         "host.tar.gz is larger than " + std::to_string(tarball.size() - 1) + " bytes"},
        {"short", [](dom::HostReleaseFile& f) { f.size += 1; }, true,
         "host.tar.gz is " + size + " bytes, not " + std::to_string(tarball.size() + 1)},
        {"missing", [this](dom::HostReleaseFile& f) { f.url = server_.url("/gone.tar.gz"); }, false,
         "HTTP status 404 for url (" + server_.url("/gone.tar.gz") + ")"},
        {"plain HTTP elsewhere", [](dom::HostReleaseFile& f) { f.url = "http://example.com/host.tar.gz"; }, false,
         "refusing the URL http://example.com/host.tar.gz: only HTTPS is allowed"},
    };
    for (const auto& c : cases) {
        publish(tarball, c.edit, c.chunked);
        expect_refused(c.expected, c.label);
        // A direct call to install_files leaves the phase at Idle when the download is refused.
        // Moving the state to Failed is left to the code that calls it.
        EXPECT_EQ(updates_.state().phase, dom::HostUpdatePhase::Idle) << "the caller fails the state, not this";
    }
}

TEST_F(Release, TarballsThatReachOutsideTheirFolderOrHoldNoHostAreRefused) {
    // A path beside the host folder that must never come into being. An entry that climbs one
    // level out of an update folder in root_ would land here or at root_/x.
    const auto outside = root_ / "outside";
    struct Case {
        std::string label;
        std::vector<Entry> extra;
        std::string expected;
    };
    // A link's target counts from the folder the link is in: "../../outside" in bin/ climbs to the
    // top and then one level out. "bin/../.." goes down one level and up two, so it also ends
    // outside. The link "sub" to "bin" stays inside and is no problem by itself; the refusal comes
    // from the file written through it.
    const Case cases[] = {
        {"parent path", {file("../x", "escaped")}, "refusing tarball entry \"../x\": its path leaves the folder"},
        {"parent path twice", {file("../../outside", "escaped")}, "its path leaves the folder"},
        {"dot dot inside", {file("bin/../../outside", "escaped")}, "its path leaves the folder"},
        {"absolute path", {file(outside.string(), "escaped")}, "its path is absolute"},
        {"symlink escaping", {symlink("bin/out", "../../outside")}, "its link to \"../../outside\" leaves the folder"},
        {"symlink to an absolute path", {symlink("etc", "/etc")}, "its link to \"/etc\" is absolute"},
        {"symlink climbing after a descent", {symlink("up", "bin/../..")}, "leaves the folder"},
        {"hard link escaping", {hardlink("pw", "../../outside")}, "its link leaves the folder"},
        {"hard link to an absolute path", {hardlink("pw", "/etc/passwd")}, "its link is absolute"},
        {"write through an inside link", {symlink("sub", "bin"), file("sub/evil", "x")}, "symlink"},
        {"device node", {Entry{"null", Entry::Kind::CharDevice, "", 0666}}, "not a file, folder or link"},
    };
    for (const auto& c : cases) {
        auto entries = host_entries();
        // The extra entries follow a complete, valid host, so a refusal can only be due to them.
        entries.insert(entries.end(), c.extra.begin(), c.extra.end());
        publish(make_tarball(entries));
        expect_refused(c.expected, c.label);
        // symlink_status looks at the path itself. A plain exists() follows links and would miss a
        // dangling link left behind.
        EXPECT_FALSE(fs::exists(fs::symlink_status(outside))) << c.label;
        EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "x"))) << c.label;
        EXPECT_FALSE(fs::exists(host_ / "bin/evil")) << c.label;
    }
}

TEST_F(Release, ATarballWithoutAHostChangesNothing) {
    struct Case {
        std::string label;
        std::vector<Entry> entries;
    };
    // Each tarball unpacks without trouble but fails as a host. A leading "host/" folder is not
    // stripped, mode 0644 lacks the execute bit, and a bin/mgd that is a link is refused even
    // though it points to an executable file beside it.
    const Case cases[] = {
        {"inside a top-level folder",
         {folder("host"), file("host/mossygecko-host", ""), file("host/bin/mgd", release_script, 0755)}},
        {"no marker", {folder("bin"), file("bin/mgd", release_script, 0755)}},
        {"daemon not executable", {file("mossygecko-host", ""), file("bin/mgd", release_script, 0644)}},
        {"daemon is a link", {file("mossygecko-host", ""), file("bin/real", release_script, 0755),
                              symlink("bin/mgd", "real")}},
    };
    for (const auto& c : cases) {
        publish(make_tarball(c.entries));
        expect_refused("The tarball holds no host", c.label);
    }
}

TEST_F(Release, TheManifestDecidesWhetherThereIsANewerHost) {
    const auto tarball = make_tarball(host_entries());
    const dom::HostReleaseFile f{"host.tar.gz", server_.url("/host.tar.gz"), tarball.size(), sha256_of(tarball)};
    const auto url = server_.url("/download/host.json");
    struct Case {
        std::string label;
        Reply reply;
        std::optional<std::string> version; // found
        std::string error;                  // else this failure, when not empty
    };
    // Versions compare part by part as numbers: 0.1.9 is older than 0.1.19 because 9 < 19,
    // although as text it would sort after it, and missing parts count as zero, so 0.1.19.0.0 is
    // the same version. A 404 means that nothing is published and is no failure, while a newer
    // release without this platform is one.
    const Case cases[] = {
        {"no release yet", Reply{404, "", {}, false}, std::nullopt, ""},
        {"same version", Reply{200, manifest("0.1.19", platform, f), {}, false}, std::nullopt, ""},
        {"same but for zeros", Reply{200, manifest("0.1.19.0.0", platform, f), {}, false}, std::nullopt, ""},
        {"older", Reply{200, manifest("0.1.9", platform, f), {}, false}, std::nullopt, ""},
        {"newer", Reply{200, manifest("0.1.20", platform, f), {}, false}, "0.1.20", ""},
        {"newer elsewhere only", Reply{200, manifest("0.2", "plan9-mips", f), {}, false}, std::nullopt,
         "Release 0.2 has no host for " + platform},
        {"not a version", Reply{200, manifest("0.1.20-beta", platform, f), {}, false}, std::nullopt,
         "Invalid version 0.1.20-beta"},
        {"not a manifest", Reply{200, R"({"version":"1.0","published":"x"})", {}, false}, std::nullopt,
         "error decoding response body: missing field `files`"},
        {"server error", Reply{500, "oops", {}, false}, std::nullopt, "HTTP status 500 for url (" + url + ")"},
        {"redirect to the manifest", redirect_to(server_.url("/elsewhere.json")), "0.1.20", ""},
        {"redirect to plain HTTP elsewhere", redirect_to("http://example.com/host.json", 301), std::nullopt,
         "refusing the redirect to http://example.com/host.json: only HTTPS is allowed"},
        {"redirect to a file", redirect_to("file:///etc/passwd", 307), std::nullopt,
         "refusing the redirect to file:///etc/passwd"},
        {"redirect loop", redirect_to(url), std::nullopt, "too many redirects"},
    };
    // The target of the one redirect that is followed to a manifest. It stays in place for the
    // whole loop, while the main route changes with each case.
    server_.route("/elsewhere.json", Reply{200, manifest("0.1.20", platform, f), {}, false});
    for (const auto& c : cases) {
        server_.route("/download/host.json", c.reply);
        try {
            auto found = updates::newer_release(url, "0.1.19");
            EXPECT_TRUE(c.error.empty()) << c.label << ": no failure";
            // Comparing optionals tells "nothing newer" apart from a wrong version in a single
            // check.
            EXPECT_EQ(found ? std::optional(found->version) : std::nullopt, c.version) << c.label;
            if (found) {
                EXPECT_EQ(found->file, f) << c.label;
            }
        } catch (const std::exception& e) {
            // An empty expected text is found in any message, so this check alone would accept a
            // failure in a case that should succeed. The check below it catches that.
            EXPECT_NE(updates::error_text(e).find(c.error), std::string::npos) << c.label << ": " << updates::error_text(e);
            EXPECT_FALSE(c.error.empty()) << c.label << ": " << e.what();
        }
    }
}

TEST_F(Release, NothingNewerAtInstallTimeFailsTheInstall) {
    // newer_release() treats this 404 as "nothing newer", but an install has nothing to go on with
    // and so has to fail.
    server_.route("/download/host.json", Reply{404, "", {}, false});
    expect_refused("No host newer than 0.1.19 is published", "404");
}

TEST(UpdateUrls, OnlyHttpsOrLoopbackIsFetched) {
    struct Case {
        std::string url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://releases.example.com/download/host.json", true},
        {"http://127.0.0.1:8080/host.json", true},
        {"http://127.8.9.10/host.json", true},
        {"http://[::1]:9/host.json", true},
        {"http://example.com/host.json", false},
        {"http://192.0.2.1/host.json", false},
        {"http://[::ffff:192.0.2.1]/host.json", false},
        {"http://localhost.example.com/host.json", false},
        {"ftp://127.0.0.1/host.json", false},
        {"file:///etc/passwd", false},
        {"not a url", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(updates::http::allowed_url(c.url), c.allowed) << c.url;
}

} // namespace
} // namespace mgd::updates_testing
