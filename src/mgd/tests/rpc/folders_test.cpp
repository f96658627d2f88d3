// Host folder browsing and workspace files against the real daemon, on real folders.
#include "client.hpp"

#include <fstream>

#include "mg_crypto/base64.hpp"
#include "mg_proto/domain/workspace.hpp"
#include "mg_proto/messages/attachment_chunk.hpp"
#include "mgd/store/store.hpp"
#include "mgd/tests/support/temp_dir.hpp"

namespace mgd::rpc_testing {
namespace {

namespace dom = mg_proto::domain;
namespace req = mg_proto::messages::requests;
using K = RequestKind;
using mgd::testing::write_file;

// Keeps the order of the reply, so comparing the result also checks the daemon's sorting. The
// suffix folds the git flag into the same comparison.
std::vector<std::string> names(const dom::DirectoryListing& l) {
    std::vector<std::string> out;
    for (auto& e : l.entries)
        out.push_back(e.name + (e.isGitRepo ? " (git)" : ""));
    return out;
}

TEST(FolderRequests, DirectoryListShowsSubFoldersOfHome) {
    Host host;
    const auto home = host.home();
    // Mixed case shows that sorting ignores case: alpha comes before Beta, where byte order would
    // put Beta first. The .git folder inside repo is what makes it count as a repository.
    for (auto d : {"alpha", "Beta", ".hidden", "repo/.git", "alpha/inner"})
        fs::create_directories(home / d);
    write_file(home / "file.txt", "x");
    // A link to a folder is listed like a folder, while the plain file and the link to it must not
    // appear in any listing.
    fs::create_directory_symlink(home / "alpha", home / "to-alpha");
    fs::create_symlink(home / "file.txt", home / "to-file");
    Client client(host, host.token());
    auto list = [&](std::optional<std::string> path, bool hidden) {
        return mg_proto::json::from_value<dom::DirectoryListing>(
            client.call(Request::make<K::DirectoryList>(req::DirectoryList{std::move(path), hidden})));
    };

    struct Case {
        std::optional<std::string> path;
        bool hidden;
        std::string shown;
        std::optional<std::string> parent;
        std::vector<std::string> entries;
    };
    const std::string h = home.string();
    // No path and "~" both mean home. Listing to-alpha reports the resolved folder, so shown is h
    // + "/alpha" and its parent is h, not the link's own path. The root has no parent.
    const Case cases[] = {
        {std::nullopt, false, h, home.parent_path().string(), {"alpha", "Beta", "repo (git)", "to-alpha"}},
        {"~", true, h, home.parent_path().string(), {".hidden", "alpha", "Beta", "repo (git)", "to-alpha"}},
        {"~/alpha", false, h + "/alpha", h, {"inner"}},
        {h + "/to-alpha", false, h + "/alpha", h, {"inner"}},
        {"/", false, "/", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        auto l = list(c.path, c.hidden);
        EXPECT_EQ(l.path, c.shown);
        EXPECT_EQ(l.parent, c.parent);
        EXPECT_EQ(l.home, h);
        // What lies in the root folder depends on the machine, so only its path, parent and home
        // are compared.
        if (c.path != "/") {
            EXPECT_EQ(names(l), c.entries) << c.path.value_or("(none)");
        }
    }
    // The listing carries the git flag for the folder it was asked about, apart from the flags on
    // its entries.
    EXPECT_TRUE(list(h + "/repo", false).isGitRepo);
    EXPECT_NE(client.failure(Request::make<K::DirectoryList>(req::DirectoryList{"~/missing", false}))
                  .find("No such file or directory"),
              std::string::npos);
}

TEST(FolderRequests, DirectoryCreateTrimsAndRefuses) {
    Host host;
    const auto h = host.home().string();
    fs::create_directories(host.home() / "taken");
    write_file(host.home() / "file.txt", "x");
    Client client(host, host.token());
    auto create = [&](std::string parent, std::string name) {
        return Request::make<K::DirectoryCreate>(req::DirectoryCreate{std::move(parent), std::move(name)});
    };
    // Outer spaces are trimmed and the inner one is kept, so both the name and the path use "new
    // one".
    auto made = mg_proto::json::from_value<dom::DirectoryEntry>(client.call(create("~", "  new one  ")));
    EXPECT_EQ(made.name, "new one");
    EXPECT_EQ(made.path, h + "/new one");
    EXPECT_TRUE(fs::is_directory(host.home() / "new one"));

    struct Case {
        std::string parent, name, message;
    };
    // Trimming comes before the name check, which the messages show: " .. " is refused as ".." and
    // three spaces as an empty name. An existing plain file blocks the name just as a folder does.
    const Case cases[] = {
        {"~", "a/b", "\"a/b\" is not a valid folder name"},
        {"~", ".", "\".\" is not a valid folder name"},
        {"~", " .. ", "\"..\" is not a valid folder name"},
        {"~", "   ", "\"\" is not a valid folder name"},
        {"~", "taken", h + "/taken already exists"},
        {h, "file.txt", h + "/file.txt already exists"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(client.failure(create(c.parent, c.name)), c.message) << c.name;
    // The refused "a/b" must not have created its first component on the way.
    EXPECT_FALSE(fs::exists(host.home() / "a"));
}

// Runs the daemon on a checkout with neighbours that must stay out of reach. host is declared
// before client because the client connects to it while being constructed. Both exist before SetUp
// runs, so the workspace is added to the store of a daemon that is already up.
class WorkspaceFiles : public ::testing::Test {
protected:
    void SetUp() override {
        root = host.root() / "checkout";
        write_file(root / "README.md", "0123456789abcdefghij"); // 20 bytes
        write_file(root / "src/main.cpp", "int main() {}\n");
        write_file(root / ".env", "A=1\n");
        write_file(root / ".git/HEAD", "ref: refs/heads/main\n");
        // The targets sit beside the checkout, and two links inside it point at them. link-in is a
        // relative link, resolved from its own folder, and stays inside.
        write_file(host.root() / "outside.txt", "secret");
        fs::create_directories(host.root() / "outside-dir");
        fs::create_symlink(host.root() / "outside.txt", root / "link-out");
        fs::create_directory_symlink(host.root() / "outside-dir", root / "dir-out");
        fs::create_symlink("README.md", root / "link-in");
        // Five bytes more than 9 MiB, so a single reply capped at 8 MiB cannot reach the end.
        write_file(root / "big.bin", std::string(9 * 1024 * 1024 + 5, 'b'));

        dom::Workspace ws;
        ws.id = "w1";
        ws.projectId = "p1";
        // File requests name the workspace by id only; this path is the folder that their relative
        // paths are resolved in and must not leave.
        ws.worktreePath = root.string();
        ws.isMain = true;
        // The daemon's store is the one file; a second connection waits its turn.
        store::Store(host.data() / "mossygecko.sqlite").put(store::Table::Workspaces, ws.id, ws);
    }
    // Only builds the request, so the same helper serves calls that succeed and calls expected to
    // fail.
    Request read(std::string path, std::uint64_t offset, std::uint64_t length, std::string ws = "w1") {
        return Request::make<K::FileRead>(req::FileRead{std::move(ws), std::move(path), offset, length});
    }
    Request list(std::string path, std::string ws = "w1") {
        return Request::make<K::FileList>(req::FileList{std::move(ws), std::move(path)});
    }

    Host host;
    fs::path root;
    Client client{host, host.token()};
};

TEST_F(WorkspaceFiles, ListingPutsFoldersFirstAndHidesGit) {
    auto entries = mg_proto::json::from_value<std::vector<dom::FileEntry>>(client.call(list("")));
    std::vector<std::string> shown;
    for (auto& e : entries)
        shown.push_back(e.path + (e.isDirectory ? "/" : ""));
    // The git folder is hidden while .env is shown. dir-out links to a folder but is not reported
    // as one, so it has no slash and sorts among the files, where case is ignored and README.md
    // comes last.
    EXPECT_EQ(shown, (std::vector<std::string>{"src/", ".env", "big.bin", "dir-out", "link-in", "link-out",
                                               "README.md"}));
    auto sub = mg_proto::json::from_value<std::vector<dom::FileEntry>>(client.call(list("src")));
    ASSERT_EQ(sub.size(), 1u);
    // Entry paths are relative to the checkout, not to the listed folder, so they can be sent back
    // as they are.
    EXPECT_EQ(sub[0].path, "src/main.cpp");
    EXPECT_EQ(sub[0].size, 14u);
}

TEST_F(WorkspaceFiles, ReadsChunksWithEof) {
    struct Case {
        std::string path;
        std::uint64_t offset, length;
        std::string data;
        bool eof;
        std::uint64_t size;
    };
    // eof tells whether the chunk reaches the end: 10 + 10 is 20, the whole file, while 0 + 10 is
    // not. An offset past the end gives no data and eof, not an error, even with both numbers at
    // the 64-bit maximum, where their sum would wrap. size is the whole file's, and through
    // link-in the target's. A ".." that stays inside is allowed.
    const Case cases[] = {
        {"README.md", 0, 10, "0123456789", false, 20},
        {"README.md", 10, 10, "abcdefghij", true, 20},
        {"README.md", 0, 100, "0123456789abcdefghij", true, 20},
        {"README.md", 25, 5, "", true, 20},
        {"README.md", 18446744073709551615ull, 18446744073709551615ull, "", true, 20},
        {"link-in", 5, 3, "567", false, 20},
        {"src/../README.md", 0, 1, "0", false, 20},
    };
    for (const auto& c : cases) {
        auto chunk = mg_proto::json::from_value<mg_proto::messages::AttachmentChunk>(
            client.call(read(c.path, c.offset, c.length)));
        auto bytes = mg_crypto::base64_decode(chunk.data);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.data) << c.path << " " << c.offset;
        EXPECT_EQ(chunk.eof, c.eof) << c.path << " " << c.offset;
        EXPECT_EQ(chunk.size, c.size);
    }
    // However much is asked for, one reply carries at most 8 MiB.
    auto big = mg_proto::json::from_value<mg_proto::messages::AttachmentChunk>(client.call(read("big.bin", 0, 1ull << 40)));
    // The file still has 1 MiB and 5 bytes left after this chunk, so eof must be false although
    // the request asked for far more than the file holds.
    EXPECT_EQ(mg_crypto::base64_decode(big.data).size(), mg_proto::messages::max_chunk_length);
    EXPECT_FALSE(big.eof);
}

TEST_F(WorkspaceFiles, PathsThatLeaveTheCheckoutAreRefused) {
    const std::string r = root.string();
    struct Case {
        Request request;
        std::string message;
    };
    // The check follows both ".." and links, and applies to listing as well as reading. The
    // message quotes the path as the client sent it, not the resolved one. An unknown workspace id
    // gets its own message, since there is no checkout to compare with.
    const Case cases[] = {
        {read("../outside.txt", 0, 10), "../outside.txt is outside " + r},
        {read("src/../../outside.txt", 0, 10), "src/../../outside.txt is outside " + r},
        {read((host.root() / "outside.txt").string(), 0, 10), (host.root() / "outside.txt").string() + " is outside " + r},
        {read("link-out", 0, 10), "link-out is outside " + r},
        {list("dir-out"), "dir-out is outside " + r},
        {list(".."), ".. is outside " + r},
        {read("README.md", 0, 1, "nope"), "no workspaces with id nope"},
        {list("", "nope"), "no workspaces with id nope"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(client.failure(c.request), c.message);
    // A checkout whose own folder name starts like the target's is no way out either.
    fs::create_directories(host.root() / "checkout-other");
    // The file really exists, and its full path begins with the checkout's path as text, so a
    // plain prefix comparison would let it through.
    write_file(host.root() / "checkout-other/x", "x");
    EXPECT_EQ(client.failure(read("../checkout-other/x", 0, 1)), "../checkout-other/x is outside " + r);
}

} // namespace
} // namespace mgd::rpc_testing
