// The dispatch's caller check in-process on a real App and store, and the pure helpers of the
// folder and browser modules on real folders.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>

#include "client.hpp"
#include "mg_proto/domain/host.hpp"
#include "mg_proto/friends/account.hpp"
#include "mgd/agents/browser.hpp"
#include "mgd/app/app.hpp"
#include "mgd/os/files.hpp"
#include "mgd/rpc/dispatch.hpp"
#include "mgd/rpc/errors.hpp"
#include "mgd/server/connections.hpp"
#include "mgd/text/mime_types.hpp"

namespace mgd::rpc_testing {
namespace {

namespace asio = boost::asio;
namespace dom = mg_proto::domain;
namespace req = mg_proto::messages::requests;
using K = RequestKind;

// Drives rpc::handle on a real App over a temporary folder, with connections that have no socket
// behind them. A test builds a connection, writes device or friend documents straight into the
// store, and compares what handle returns as text. The members are built before the constructor
// body runs, so it may use dir although dir is declared further down; app is declared last and so
// is released before the pool and the folder.
class InProcess : public ::testing::Test {
protected:
    InProcess() {
        ::setenv("MG_HOST_NAME", "unit-host", 1);
        app = app::App::open_at(core::paths::Paths::at(dir / "data"), core::RunArgs{});
    }
    // Without a friend_handle the connection counts as one of the user's own devices; with one it
    // counts as a friend's host. No device entry is written here, so a connection starts out
    // unpaired until pair() is called with the same key.
    server::ConnectionPtr connection(std::string key, std::optional<std::string> friend_handle = std::nullopt) {
        auto bell = std::make_shared<mg_client::channels::Doorbell>(pool.get_executor());
        // Both queues ring the same doorbell. The receiving ends are locals that end with this
        // function, so nothing reads what is sent to the connection; tests look at handle's result
        // and at close_reason instead.
        auto [out, out_rx] = mg_client::channels::make_queue<server::Outbound>(bell);
        auto [replies, replies_rx] = mg_client::channels::make_queue<server::Reply>(bell);
        auto c = std::make_shared<server::ClientConnection>(std::move(key), std::move(friend_handle), out, replies,
                                                            server::next_connection_id(), pool.get_executor());
        // As the server's admission does.
        server::connections::track(c);
        return c;
    }
    // The reply's result as text, or "error: " and the message.
    std::string handle(const server::ConnectionPtr& c, Request r) {
        try {
            // The coroutine runs on the pool while the test thread waits. use_future carries an
            // exception out of the coroutine, so a refusal arrives in the catch below and becomes
            // a plain string to compare.
            auto v = wait(asio::co_spawn(pool, rpc::handle(app, c, std::move(r)), asio::use_future));
            return text(v);
        } catch (const std::exception& e) {
            return std::string("error: ") + e.what();
        }
    }
    // Writes the device entry directly, with no invite or handshake. The key is both the row's key
    // and the device's publicKey, and must equal the key given to connection() for that caller to
    // count as paired.
    void pair(const std::string& key) {
        dom::Device d;
        d.publicKey = key;
        d.name = "unit";
        app->store.put(store::Table::Devices, key, d);
    }

    TempDir dir;
    asio::thread_pool pool{2};
    std::shared_ptr<app::App> app;
};

TEST_F(InProcess, FriendsHostsReachOnlyThePeerKinds) {
    auto c = connection("friend-key", "ana");
    // With no friends document stored, even a peer kind is refused. The same connection gets "[]"
    // for this request further down, once the document names its handle and key.
    EXPECT_EQ(handle(c, Request::make<K::PeerProjects>()), "error: @ana is not your friend");
    mg_proto::friends::RelayFriends relay;
    relay.account = mg_proto::friends::Account{"me", std::nullopt, "my-key"};
    relay.friends.push_back(mg_proto::friends::Friend{"ana", "friend-key", {}, 1});
    app->store.put(store::Table::Friends, "relay", relay);
    struct Case {
        Request request;
        std::string outcome;
    };
    // The first four kinds are refused by name although the caller is now a known friend;
    // PeerProjects shows that the friendship itself was accepted. HostSettingsSet is the one whose
    // effect is looked for in the store afterwards.
    const Case cases[] = {
        {Request::make<K::HostInfo>(), "error: friends may not call hostInfo"},
        {Request::make<K::SessionsList>(), "error: friends may not call sessionsList"},
        {Request::make<K::DeviceRevoke>(req::DeviceRevoke{"x"}), "error: friends may not call deviceRevoke"},
        {Request::make<K::HostSettingsSet>(req::HostSettingsSet{dom::HostSettings{}}),
         "error: friends may not call hostSettingsSet"},
        {Request::make<K::PeerProjects>(), "[]"},
    };
    for (const auto& c2 : cases)
        EXPECT_EQ(handle(c, c2.request), c2.outcome);
    // Nothing a friend sent reached the store.
    EXPECT_EQ(app->store.get_text(store::Table::Preferences, dom::host_settings_document), std::nullopt);
}

// One connection is refused, accepted and refused again while only the store changes. That holds
// only if pairing is looked up for each request and not remembered from the time the connection
// was made.
TEST_F(InProcess, EveryRequestChecksThatTheCallerIsStillPaired) {
    auto c = connection("device-key");
    const std::string refusal = "error: not paired with unit-host anymore (its device entry or host link was removed)";
    EXPECT_EQ(handle(c, Request::make<K::HostInfo>()), refusal);
    pair("device-key");
    // "null" is the answer for a session without a layout, so the request got past the caller
    // check and into its arm.
    EXPECT_EQ(handle(c, Request::make<K::LayoutGet>(req::LayoutGet{"s"})), "null");
    // Another device's entry changing leaves this one paired.
    pair("other-key");
    EXPECT_EQ(handle(c, Request::make<K::LayoutGet>(req::LayoutGet{"s"})), "null");
    EXPECT_EQ(handle(c, Request::make<K::LayoutGet>(req::LayoutGet{"s"})), "null");
    app->store.remove(store::Table::Devices, "device-key");
    // The refusal comes before the arm: nothing is stored.
    EXPECT_EQ(handle(c, Request::make<K::ViewSave>(req::ViewSave{dom::SidebarView{"v", "V", {}, 0}})), refusal);
    EXPECT_TRUE(app->store.all_texts(store::Table::Views).empty());
}

// The two phone connections share a key and must both be closed by one revoke. The admin who asked
// and the unrelated laptop must stay open.
TEST_F(InProcess, RevokeClosesTheOtherConnectionsOfTheDevice) {
    pair("admin");
    pair("phone");
    auto admin = connection("admin");
    auto phone1 = connection("phone");
    auto phone2 = connection("phone");
    auto laptop = connection("laptop");
    pair("laptop");
    // Each of the three is accepted before the revoke, so the close reasons below come from the
    // revoke and not from an earlier refusal. The laptop was paired only after its connection was
    // made, which is enough because the check happens per request. The loop takes addresses to
    // avoid copying the pointers.
    for (auto* c : {&phone1, &phone2, &laptop})
        EXPECT_EQ(handle(*c, Request::make<K::LayoutGet>(req::LayoutGet{"s"})), "null");
    EXPECT_EQ(handle(admin, Request::make<K::DeviceRevoke>(req::DeviceRevoke{"phone"})), "null");
    EXPECT_EQ(phone1->close_reason(), "device revoked");
    EXPECT_EQ(phone2->close_reason(), "device revoked");
    EXPECT_EQ(laptop->close_reason(), std::nullopt);
    EXPECT_EQ(admin->close_reason(), std::nullopt);
}

TEST(DispatchTable, ArmsAndPeerKinds) {
    // The table is indexed by the numeric value of the request kind, and a null entry means that
    // the kind has no ordinary arm.
    const auto& arms = rpc::arms();
    for (K k : {K::HostInfo, K::DaemonShutdown, K::PairingCreate, K::DevicesList, K::DeviceRevoke, K::LayoutGet,
                K::LayoutSet, K::LayoutSelect, K::ViewsList, K::ViewSave, K::ViewRemove, K::PreferencesGet,
                K::PreferencesSet, K::BrowserControlGet, K::BrowserControlSet, K::HostSettingsGet, K::HostSettingsSet,
                K::FileList, K::FileRead, K::DirectoryList, K::DirectoryCreate, K::ProjectsList})
        EXPECT_NE(arms[static_cast<std::size_t>(k)], nullptr) << mg_proto::messages::wire_name(k);
    std::size_t peers = 0;
    for (std::size_t i = 0; i < mg_proto::messages::request_kind_count; ++i) {
        auto k = static_cast<K>(i);
        if (rpc::is_peer_kind(k)) {
            ++peers;
            EXPECT_EQ(arms[i], nullptr) << "peer kinds never reach the ordinary arms";
        }
    }
    // An exact count: a new peer kind has to raise this number as well as leave its arm null.
    EXPECT_EQ(peers, 5u);
}

// Kinds answered on the connection's strand are ordinary arms, and never so for a friend's host,
// whose requests the friends subsystem answers and may wait on the network for.
TEST_F(InProcess, OnlyOwnDevicesGetKindsAnsweredAtOnce) {
    auto hooks = rpc::hooks();
    // This key has no device entry in the store, yet kinds are answered at once for it below: the
    // hook goes by the kind of connection, and pairing is left to the handler.
    auto own = connection("own-key");
    auto peer = connection("peer-key", "friend");
    std::size_t at_once = 0;
    for (std::size_t i = 0; i < mg_proto::messages::request_kind_count; ++i) {
        auto k = static_cast<K>(i);
        EXPECT_FALSE(hooks.answers_at_once(*peer, k)) << mg_proto::messages::wire_name(k);
        if (!hooks.answers_at_once(*own, k)) continue;
        ++at_once;
        EXPECT_NE(rpc::arms()[i], nullptr) << mg_proto::messages::wire_name(k);
        EXPECT_FALSE(rpc::is_peer_kind(k));
    }
    EXPECT_TRUE(hooks.answers_at_once(*own, K::HostInfo));
    EXPECT_TRUE(hooks.answers_at_once(*own, K::PreferencesGet));
    // Lists that grow with the user's data, and kinds that change state, take a task.
    for (K k : {K::SessionsList, K::WorkspacesList, K::ProjectsList, K::PreferencesSet, K::DeviceRevoke, K::SessionPrompt})
        EXPECT_FALSE(hooks.answers_at_once(*own, k)) << mg_proto::messages::wire_name(k);
    // Only a lower bound, matching the two kinds named above, so more kinds can be answered at
    // once without touching this test.
    EXPECT_GE(at_once, 2u);
}

TEST(BrowserExtension, StateFromBridgeAndProfiles) {
    TempDir dir;
    // A process id that is surely gone: a child we have reaped.
    pid_t gone = ::fork();
    // _exit leaves the child without running the exit handlers or flushing the output buffers it
    // inherited from the test process.
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string live = std::to_string(::getpid());

    struct Case {
        std::vector<std::string> sockets;
        bool installed;
        dom::BrowserExtension state;
    };
    // A live process id wins over an installed extension, and a dead one falls back to what the
    // profiles show. Names that are not a number followed by .sock are ignored, and so is
    // 99999999999, which does not fit a 32-bit process id.
    const Case cases[] = {
        {{}, false, dom::BrowserExtension::Missing},
        {{}, true, dom::BrowserExtension::Installed},
        {{live + ".sock"}, false, dom::BrowserExtension::Connected},
        {{"+" + live + ".sock"}, false, dom::BrowserExtension::Connected},
        {{std::to_string(gone) + ".sock"}, true, dom::BrowserExtension::Installed},
        {{"abc.sock", live + ".txt", live, "99999999999.sock"}, false, dom::BrowserExtension::Missing},
        // Zero and negative ids would probe process groups.
        {{"0.sock", "-1.sock"}, false, dom::BrowserExtension::Missing},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets its own folder, so no files carry over. The increment comes before the
        // check, so the number printed on failure counts from one.
        auto root = dir / std::to_string(n++);
        fs::create_directories(root / "bridge");
        for (const auto& s : c.sockets)
            std::ofstream(root / "bridge" / s).put('x');
        // An Extensions folder that is empty must not count as installed. The extension is put in
        // a second profile, so looking only at Default would miss it.
        fs::create_directories(root / "profiles/Default/Extensions");
        if (c.installed)
            fs::create_directories(root / "profiles/Profile 2/Extensions" / agents::browser::extension_id);
        EXPECT_EQ(agents::browser::extension_state(root / "bridge", root / "profiles"), c.state) << n;
    }
    // Folders that do not exist lower the state, nothing more.
    EXPECT_EQ(agents::browser::extension_state(dir / "none", dir / "none"), dom::BrowserExtension::Missing);
    EXPECT_EQ(text(agents::browser::claude_arguments()), R"({"chrome":null})");
}

TEST(MimeTypes, ByLowerCaseExtensionOfTheLastComponent) {
    // Only the last dot of the last component counts: x.tar.gz is looked up as gz, and the dot in
    // dir.d/noext belongs to a folder. A leading dot, as in .bashrc, starts no extension, and a
    // trailing one leaves it empty; both give the general binary type.
    const std::pair<std::string, std::string> cases[] = {
        {"index.HTML", "text/html"},   {"a/b.c/page.htm", "text/html"},      {"x.tar.gz", "application/octet-stream"},
        {".bashrc", "application/octet-stream"}, {"noext", "application/octet-stream"},
        {"dir.d/noext", "application/octet-stream"}, {"font.woff2", "font/woff2"}, {"clip.MKV", "video/x-matroska"},
        {"app.mjs", "text/javascript"}, {"pic.JPEG", "image/jpeg"},          {"trailing.", "application/octet-stream"},
    };
    for (const auto& [name, type] : cases)
        EXPECT_EQ(text::mime_types::of(name), type) << name;
}

TEST(FileContainment, ComparesComponents) {
    struct Case {
        std::string root, inner;
        bool inside;
    };
    // A plain prefix test would accept /w/checkout-2/a under /w/checkout; by components,
    // checkout-2 differs from checkout. The root contains itself, and a trailing slash on it
    // changes nothing.
    const Case cases[] = {
        {"/w/checkout", "/w/checkout", true},     {"/w/checkout", "/w/checkout/a/b", true},
        {"/w/checkout", "/w/checkout-2/a", false}, {"/w/checkout", "/w", false},
        {"/", "/anything", true},                 {"/w/checkout/", "/w/checkout/a", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(os::files::contains(c.root, c.inner), c.inside) << c.root << " " << c.inner;
}

} // namespace
} // namespace mgd::rpc_testing
