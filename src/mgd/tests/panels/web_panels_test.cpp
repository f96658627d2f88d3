// Web nodes' local pages over the real daemon: chunked reads confined to the page's folder and to
// the panel's own checkout, forced reloads, and reloads by the folder watcher.
#include "requests.hpp"

#include <sys/stat.h>

#include <fstream>

#include "mg_crypto/base64.hpp"
#include "mg_proto/domain/project.hpp"
#include "mg_proto/panel/panel.hpp"
#include "mg_proto/panel/web_chunk.hpp"

namespace mgd::panels_testing {
namespace {

// Creates missing folders and replaces earlier content. Binary mode keeps the bytes as given, so
// sizes can be compared, and the stream closes at the end of the statement, so the file is
// complete on return.
void write(const fs::path& p, const std::string& content) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
}

// Chunks carry their bytes as base64, so expected content is encoded before it is compared.
std::string b64(const std::string& s) {
    return mg_crypto::base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
}

// Gives the node as JSON text, which fits both in a list of children and in a patch's set
// operation.
std::string web(const std::string& id, const std::string& source) {
    return R"({"type":"web","id":)" + q(id) + R"(,"source":)" + q(source) + "}";
}

// Adds a folder below the host's root as a project and scopes every panel to it, so that folder is
// the checkout the pages may come from. Tests write files there, name them as sources of web
// nodes, then read them in chunks or wait for the change events that the daemon sends.
class WebPanels : public ::testing::Test {
protected:
    // The folder is made first so that the project is added with a path that exists. The members
    // are already built here, so the client can be used.
    WebPanels() {
        fs::create_directories(checkout);
        project = json::from_value<dom::Project>(client.call(Request::make<K::ProjectAdd>(req::ProjectAdd{checkout.string()})));
    }
    // Takes nodes as JSON separated by commas. Their order matters, because revision() finds a
    // node by its position under the root.
    pnl::AgentPanel create(const std::string& children) {
        return json::from_value<pnl::AgentPanel>(client.call(make<K::PanelCreate>(
            R"({"panel":{"scope":{"kind":"project","projectId":)" + q(project.id) +
            R"(},"title":"t","purpose":"p","body":{"type":"column","id":"root","children":[)" + children + "]}}}")));
    }
    // An empty path stands for the node's own page; other paths are looked up from the folder of
    // that page.
    static std::string read_params(const std::string& panel, const std::string& node, const std::string& path,
                                   std::uint64_t offset, std::uint64_t length) {
        return R"({"panelId":)" + q(panel) + R"(,"nodeId":)" + q(node) + R"(,"path":)" + q(path) +
               R"(,"offset":)" + std::to_string(offset) + R"(,"length":)" + std::to_string(length) + "}";
    }
    pnl::PanelWebChunk read(const std::string& panel, const std::string& node, const std::string& path,
                            std::uint64_t offset, std::uint64_t length) {
        return json::from_value<pnl::PanelWebChunk>(
            client.call(make<K::PanelWebRead>(read_params(panel, node, path, offset, length))));
    }
    std::string read_failure(const std::string& panel, const std::string& node, const std::string& path) {
        return client.failure(make<K::PanelWebRead>(read_params(panel, node, path, 0, 100)));
    }
    // The next panelChanged event's panel.
    pnl::AgentPanel next_change() {
        // Skips events of other kinds but drops none of the changes, so a test has to read the
        // events of its own creations before it waits for a later one.
        for (;;) {
            auto e = client.next_event();
            if (e.name() == "panelChanged")
                return json::from_value<pnl::AgentPanel>(e.data());
        }
    }
    // Throws if the position is out of range or the child is not a web node, so a wrong index
    // fails the test instead of giving a number.
    static std::uint64_t revision(const pnl::AgentPanel& p, std::size_t child) {
        const auto& column = std::get<pnl::PanelNode::Column>(p.body.value);
        return std::get<pnl::PanelNode::Web>(column.children.at(child).value).revision;
    }

    // The checkout path is taken from the host's root, so the host has to be declared before it.
    Host host;
    Client client{host, host.token()};
    fs::path checkout = host.root() / "project";
    dom::Project project;
};

// The page lies in site, so site and what is below it can be read; the secret lies two levels up,
// in the host's root.
TEST_F(WebPanels, PagesAreServedInChunksFromTheirFolderOnly) {
    write(checkout / "site/index.html", "0123456789");
    write(checkout / "site/img/a.png", "png");
    write(checkout / "site/data.xyz", "x");
    write(host.root() / "secret.txt", "secret");
    write(checkout / "site/big.bin", std::string(9 << 20, 'b'));
    auto p = create(web("w", (checkout / "site/index.html").string()) + "," + web("u", "https://example.com/") +
                    R"(,{"type":"text","id":"t","markdown":"x"})");

    // Asking for more than the file has gives what is there. The size is that of the whole file,
    // not of the chunk.
    auto whole = read(p.id, "w", "", 0, 100);
    EXPECT_EQ(whole.mimeType, "text/html");
    EXPECT_EQ(whole.data, b64("0123456789"));
    EXPECT_TRUE(whole.eof);
    EXPECT_EQ(whole.size, 10u);

    struct Case {
        std::string path;
        std::uint64_t offset, length;
        std::string data, mime;
        bool eof;
    };
    // The page has 10 bytes. Reading from offset 10 is no error but an empty last chunk; 4 + 4 = 8
    // stops short of the end, while 4 + 6 = 10 reaches it exactly and sets eof. An absolute path
    // is accepted as long as it leads into the folder.
    for (const auto& c : std::vector<Case>{
             {"", 10, 5, "", "text/html", true},
             {"", 4, 4, "4567", "text/html", false},
             {"", 4, 6, "456789", "text/html", true},
             {"img/a.png", 0, 100, "png", "image/png", true},
             {"data.xyz", 0, 100, "x", "application/octet-stream", true},
             {(checkout / "site/img/a.png").string(), 0, 100, "png", "image/png", true},
         }) {
        auto chunk = read(p.id, "w", c.path, c.offset, c.length);
        EXPECT_EQ(chunk.data, b64(c.data)) << c.path << " " << c.offset;
        EXPECT_EQ(chunk.mimeType, c.mime) << c.path;
        EXPECT_EQ(chunk.eof, c.eof) << c.path << " " << c.offset;
    }

    // However much is asked for, one chunk holds at most 8 MiB.
    auto big = read(p.id, "w", "big.bin", 0, 1ull << 40);
    // The reported size is the full 9 MiB although the chunk stops at 8, so a reader can tell that
    // 1 MiB is left to ask for.
    EXPECT_EQ(big.size, 9u << 20);
    EXPECT_FALSE(big.eof);
    EXPECT_EQ(mg_crypto::base64_decode(big.data).size(), 8u << 20);

    const std::string folder = (checkout / "site").string();
    // From site, two steps up lead to the host's root, where the file does exist. It is refused
    // for its place and not because it is missing.
    EXPECT_EQ(read_failure(p.id, "w", "../../secret.txt"), "../../secret.txt is outside " + folder);
    EXPECT_EQ(read_failure(p.id, "w", (host.root() / "secret.txt").string()),
              (host.root() / "secret.txt").string() + " is outside " + folder);
    // The link's name is inside the folder but its target is not, so the check has to follow links
    // before it compares paths.
    fs::create_symlink(host.root() / "secret.txt", checkout / "site/link.txt");
    EXPECT_EQ(read_failure(p.id, "w", "link.txt"), "link.txt is outside " + folder);
    EXPECT_EQ(read_failure(p.id, "u", ""), "web node \"u\" shows a URL, not a file");
    EXPECT_EQ(read_failure(p.id, "t", ""), "panel " + p.id + " has no web node \"t\"");
    EXPECT_EQ(read_failure("nope", "w", ""), "no panels with id nope");
}

TEST_F(WebPanels, PagesOutsideThePanelsCheckoutOrInHiddenFoldersAreNotServed) {
    write(host.root() / "elsewhere/page.html", "x");
    write(checkout / ".hidden/page.html", "x");
    write(checkout / "site/.env", "TOKEN=1");
    write(checkout / "site/index.html", "x");
    // Creating the panel succeeds even with these sources; they are refused when they are read.
    auto p = create(web("out", (host.root() / "elsewhere/page.html").string()) + "," +
                    web("hidden", (checkout / ".hidden/page.html").string()) + "," +
                    web("w", (checkout / "site/index.html").string()));
    const std::string outside = " lies outside the panel's workspace and its own folder";
    // The message names the folder of the page and not the file that was asked for.
    EXPECT_EQ(read_failure(p.id, "out", ""), (host.root() / "elsewhere").string() + outside);
    EXPECT_EQ(read_failure(p.id, "hidden", ""), (checkout / ".hidden").string() + outside);
    // The page next to it is in an ordinary folder, yet a hidden file there is refused as well.
    EXPECT_EQ(read_failure(p.id, "w", ".env"), (checkout / "site").string() + outside);

    // The panel's own folder under the data folder serves as well.
    write(host.data() / "panels" / p.id / "own.html", "own");
    // The folder is named after the panel's id, which is known only once the panel exists, so the
    // source is set afterwards with a patch.
    client.call(make<K::PanelPatch>(R"({"panelId":)" + q(p.id) + R"(,"expectedVersion":null,"ops":[{"op":"set","node":)" +
                                    web("out", (host.data() / "panels" / p.id / "own.html").string()) + "}]}"));
    EXPECT_EQ(mg_crypto::base64_decode(read(p.id, "out", "", 0, 100).data).size(), 3u);
}

TEST_F(WebPanels, ReloadRaisesRevisions) {
    write(checkout / "a.html", "a");
    auto p = create(web("w1", (checkout / "a.html").string()) + "," + web("w2", "https://example.com/"));
    // Without a node id every web node is reloaded, the one with a URL included. Both revisions
    // rise, but the panel's version goes up only by one.
    auto r = json::from_value<pnl::AgentPanel>(client.call(make<K::PanelWebReload>(R"({"panelId":)" + q(p.id) + "}")));
    EXPECT_EQ(r.version, p.version + 1);
    EXPECT_EQ(revision(r, 0), 1u);
    EXPECT_EQ(revision(r, 1), 1u);
    r = json::from_value<pnl::AgentPanel>(
        client.call(make<K::PanelWebReload>(R"({"panelId":)" + q(p.id) + R"(,"nodeId":"w2"})")));
    // Naming w2 leaves w1 at 1 and takes w2 from 1 to 2.
    EXPECT_EQ(revision(r, 0), 1u);
    EXPECT_EQ(revision(r, 1), 2u);
    // The id x"y holds a quote, which the message shows escaped.
    EXPECT_EQ(client.failure(make<K::PanelWebReload>(R"({"panelId":)" + q(p.id) + R"(,"nodeId":"x\"y"})")),
              "panel " + p.id + " has no web node \"x\\\"y\"");
    // A reload that finds no web node at all is an error, not a change without effect.
    auto plain = create(R"({"type":"divider"})");
    EXPECT_EQ(client.failure(make<K::PanelWebReload>(R"({"panelId":)" + q(plain.id) + "}")),
              "panel " + plain.id + " has no web node");
}

// The panels share the folder site: p1 has a node there and one in other, p2 has its only node in
// site. A change must reach both panels, but only the nodes of the folder concerned.
TEST_F(WebPanels, AChangedFileReloadsEveryNodeWhosePageLiesInItsFolder) {
    write(checkout / "site/a.html", "a");
    write(checkout / "site/b.html", "b");
    write(checkout / "other/c.html", "c");
    auto p1 = create(web("a", (checkout / "site/a.html").string()) + "," + web("c", (checkout / "other/c.html").string()));
    auto p2 = create(web("b", (checkout / "site/b.html").string()));
    // The creations' own events.
    next_change();
    next_change();

    // Metadata alone reloads nothing; the write after it reloads each node of the folder once.
    ASSERT_EQ(::chmod((checkout / "site/a.html").c_str(), 0600), 0);
    // Five writes in quick succession have to count as one change, so each panel may send a single
    // event for them.
    for (int i = 0; i < 5; ++i)
        write(checkout / "site/style.css", "body{} /*" + std::to_string(i) + "*/");
    std::map<std::string, pnl::AgentPanel> changed;
    // Ends once both panels have reported. A second event from the same panel before that is
    // marked as a failure.
    while (changed.size() < 2) {
        auto c = next_change();
        EXPECT_FALSE(changed.contains(c.id)) << "reloaded twice: " << c.id;
        changed[c.id] = c;
    }
    // Revision 1 and not 5: the whole burst raised it once. The stylesheet is no node's page, so
    // any file in the folder counts.
    EXPECT_EQ(revision(changed[p1.id], 0), 1u);
    EXPECT_EQ(revision(changed[p1.id], 1), 0u); // another folder
    EXPECT_EQ(revision(changed[p2.id], 0), 1u);

    // A removal counts too, and a panel that goes away stops being reloaded.
    client.call(make<K::PanelRemove>(R"({"panelId":)" + q(p2.id) + "}"));
    fs::remove(checkout / "site/style.css");
    auto c = next_change();
    // Only p1 is left to report the removal in site, which takes its first node from 1 to 2.
    EXPECT_EQ(c.id, p1.id);
    EXPECT_EQ(revision(c, 0), 2u);
    // Now the other folder changes: the second node rises to 1 while the first stays at 2.
    write(checkout / "other/c.html", "c2");
    c = next_change();
    EXPECT_EQ(c.id, p1.id);
    EXPECT_EQ(revision(c, 0), 2u);
    EXPECT_EQ(revision(c, 1), 1u);
}

} // namespace
} // namespace mgd::panels_testing
