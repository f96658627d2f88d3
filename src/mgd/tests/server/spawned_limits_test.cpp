// The shipped daemon against careless and hostile clients: what it logs, what it keeps open, what
// it lets a client that does not read pile up, and what it leaves for other local users to see.
#include "raw.hpp"
#include "spawned.hpp"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <fstream>

#include "mg_crypto/base64.hpp"
#include "mg_proto/domain/host.hpp"
#include "mg_proto/domain/workspace.hpp"
#include "mg_proto/messages/envelope.hpp"
#include "mg_proto/messages/hello.hpp"
#include "mgd/store/store.hpp"

namespace mgd::testing {
namespace {

namespace dom = mg_proto::domain;
namespace req = mg_proto::messages::requests;
namespace fs = std::filesystem;
using mg_crypto::KeyPair;
using mg_proto::json::Value;
using mg_proto::messages::Request;
using K = mg_proto::messages::RequestKind;

// Waits (bounded) until the daemon's log holds `text`.
bool log_has(Spawned& d, const std::string& text, int seconds = 5) {
    for (int i = 0; i < seconds * 100; ++i) {
        if (d.process().err().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

unsigned entry_mode(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 0777;
}

std::size_t open_descriptors(pid_t pid) {
    std::size_t n = 0;
    DIR* d = ::opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
    while (d && ::readdir(d)) ++n;
    if (d) ::closedir(d);
    return n;
}

TEST(RealDaemon, TheDataFolderAndTheStoreAreTheOwnersAlone) {
    TempDir dir;
    // As an earlier version left it: readable by everyone.
    const auto data = dir.path() / "data";
    fs::create_directories(data / "attachments");
    fs::create_directories(data / "uploads");
    for (const auto& p : {data, data / "attachments", data / "uploads"}) ::chmod(p.c_str(), 0755);
    {
        store::Store seed(data / "mossygecko.sqlite");
    }
    ::chmod((data / "mossygecko.sqlite").c_str(), 0644);

    Spawned d(data, dir.path());
    auto c = d.connect(KeyPair::generate(), d.token());
    d.call(c, Request::make<K::HostInfo>());
    for (const auto& p : {data, data / "attachments", data / "uploads"}) EXPECT_EQ(entry_mode(p), 0700u) << p;
    for (const char* name : {"mossygecko.sqlite", "mossygecko.sqlite-wal", "mossygecko.sqlite-shm"})
        EXPECT_EQ(entry_mode(data / name), 0600u) << name;

    // A first start makes them so.
    SpawnedIn fresh;
    EXPECT_EQ(entry_mode(fresh.dir() / "data"), 0700u);
    EXPECT_EQ(entry_mode(fresh.dir() / "data" / "attachments"), 0700u);
    EXPECT_EQ(entry_mode(fresh.dir() / "data" / "mossygecko.sqlite"), 0600u);
}

TEST(RealDaemon, StartsLoggingTheAddressItListensOn) {
    SpawnedIn d;
    EXPECT_TRUE(log_has(*d, " info mgd::server: listening listen=127.0.0.1:" + std::to_string(d->port()) + "\n"))
        << d->process().err();
}

TEST(RealDaemon, ARefusalIsFollowedByACloseMessage) {
    SpawnedIn d;
    RawSocket s(d->port());
    s.send_text(hello_text(1, b64(KeyPair::generate()), b64(KeyPair::generate()), std::nullopt));
    auto reply = s.read();
    ASSERT_TRUE(reply);
    EXPECT_EQ(mg_proto::json::from_text<mg_proto::messages::HandshakeRejected>(*reply).reason, "unpaired");
    EXPECT_EQ(s.read_to_end(), boost::beast::websocket::error::closed);
}

// A client's name with a line break, and a forged line after it, stays on the refusal's line.
TEST(RealDaemon, TextFromAClientCannotForgeLogLines) {
    SpawnedIn d;
    const std::string forged = "2026-01-01T00:00:00.000000Z info mgd::pairing: paired new device name=admin";
    RawSocket s(d->port());
    s.send_text(hello_text(1, b64(KeyPair::generate()), b64(KeyPair::generate()), std::nullopt, "eve\n" + forged + "\r\x1b[2K"));
    ASSERT_TRUE(s.read());
    s.read_to_end(); // answers the close
    ASSERT_TRUE(log_has(*d, "connection closed error=rejected eve\\n" + forged + "\\r\\x1b[2K: unpaired\n"))
        << d->process().err();
    EXPECT_EQ(d->process().err().find("\n" + forged), std::string::npos);
}

TEST(RealDaemon, ASocketErrorIsLoggedWithItsPlainMessage) {
    SpawnedIn d;
    RawSocket s(d->port());
    s.admit(KeyPair::generate(), d->token());
    s.reset();
    // Which error the reset gives depends on what the daemon was doing; its text is plain.
    ASSERT_TRUE(log_has(*d, "connection closed error=")) << d->process().err();
    const auto err = d->process().err();
    const auto line = err.substr(err.find("connection closed error="));
    EXPECT_EQ(line.find("[system:"), std::string::npos) << line;
    EXPECT_EQ(line.find(" at /"), std::string::npos) << line;
}

TEST(RealDaemon, TheOpenTokenIsNotLeftOnTheCommandLine) {
    SpawnedIn d({"--open-pairing-token", "demo-secret-token"});
    auto cmdline = slurp("/proc/" + std::to_string(d->process().pid()) + "/cmdline");
    EXPECT_NE(cmdline.find("--open-pairing-token"), std::string::npos);
    EXPECT_EQ(cmdline.find("demo-secret-token"), std::string::npos);
    EXPECT_NE(cmdline.find(std::string("--open-pairing-token\0xxxxxxxxxxxxxxxxx", 38)), std::string::npos);
    // What was parsed is the token itself.
    EXPECT_NO_THROW(d->connect(KeyPair::generate(), std::string("demo-secret-token")));

    MgdProcess help(d.dir() / "data", {"--help"}, d.dir(), "help");
    ASSERT_EQ(help.wait(), 0);
    // The option's help names its variable and never a token.
    EXPECT_NE(help.out().find("for a public demo host [env: MG_OPEN_PAIRING_TOKEN]"), std::string::npos) << help.out();
    EXPECT_EQ(help.out().find("demo-secret-token"), std::string::npos) << help.out();
}

Value devices(Spawned& d, const std::shared_ptr<mg_client::Connection>& c) { return d.call(c, Request::make<K::DevicesList>()); }

std::int64_t last_seen(const Value& list, const std::string& key) {
    for (const auto& item : list.as_array())
        if (item.find("publicKey")->as_string() == key)
            return mg_proto::json::from_value<dom::Device>(item).lastSeenAt;
    ADD_FAILURE() << key << " not listed";
    return -1;
}

// Anyone can name a paired device's public key in a hello; only its holder can seal a frame.
TEST(RealDaemon, ADeviceIsSeenOnlyOnceItsFirstFrameOpens) {
    SpawnedIn d;
    auto phone = KeyPair::generate();
    auto watcher = d->connect(KeyPair::generate(), d->token());
    d->connect(phone, d->token());
    const auto paired = last_seen(devices(*d, watcher), b64(phone));

    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    {
        RawSocket impostor(d->port());
        impostor.send_text(hello_text(1, b64(phone), b64(KeyPair::generate()), std::nullopt));
        auto hello = impostor.read();
        ASSERT_TRUE(hello);
        EXPECT_NE(hello->find("hostEphemeral"), std::string::npos);
        impostor.send_binary(std::vector<std::uint8_t>(40, 7)); // cannot seal: the connection ends
        impostor.read_to_end();
    }
    EXPECT_EQ(last_seen(devices(*d, watcher), b64(phone)), paired);

    auto back = d->connect(phone);
    d->call(back, Request::make<K::HostInfo>());
    EXPECT_GT(last_seen(devices(*d, watcher), b64(phone)), paired);
}

TEST(RealDaemon, HostInfoFindsTheUnityToolOnPath) {
    TempDir dir;
    fs::create_directories(dir.path() / "home");
    fs::create_directories(dir.path() / "tools");
    {
        std::ofstream(dir.path() / "tools" / "unity") << "#!/bin/sh\nexit 0\n";
    }
    fs::permissions(dir.path() / "tools" / "unity", fs::perms::owner_all);
    {
        Spawned without(dir.path() / "data1", dir.path(), {}, "without");
        auto c = without.connect(KeyPair::generate(), without.token());
        EXPECT_FALSE(without.call(c, Request::make<K::HostInfo>()).find("unityCli")->as_bool());
    }
    // The login shell's PATH, which the daemon adopts, has the tool.
    std::ofstream(dir.path() / "home" / ".profile") << "PATH=\"" << (dir.path() / "tools").string() << ":$PATH\"\nexport PATH\n";
    Spawned with(dir.path() / "data2", dir.path(), {}, "with");
    auto c = with.connect(KeyPair::generate(), with.token());
    EXPECT_TRUE(with.call(c, Request::make<K::HostInfo>()).find("unityCli")->as_bool());
}

// A plain socket from a chosen loopback address that never sends a byte.
struct Idle {
    int fd = -1;
    Idle(const std::string& from, std::uint16_t port) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in src{};
        src.sin_family = AF_INET;
        ::inet_pton(AF_INET, from.c_str(), &src.sin_addr);
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof src), 0);
        sockaddr_in dst{};
        dst.sin_family = AF_INET;
        dst.sin_port = htons(port);
        ::inet_pton(AF_INET, "127.0.0.1", &dst.sin_addr);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&dst), sizeof dst), 0);
    }
    ~Idle() { ::close(fd); }
    Idle(const Idle&) = delete;
    // Whether the daemon ended it within `ms`.
    bool ended_within(int ms) const {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0) return false;
        char c;
        return ::recv(fd, &c, 1, MSG_DONTWAIT) <= 0;
    }
};

// Idle sockets that never say hello, from four addresses: the oldest beyond the caps go, the
// daemon's descriptors stay bounded, and a paired client that comes after them is served.
TEST(RealDaemon, IdleHandshakesAreCappedOldestFirst) {
    SpawnedIn d;
    const auto pid = d->process().pid();
    const auto before = open_descriptors(pid);
    std::vector<std::unique_ptr<Idle>> idle;
    for (int a = 1; a <= 4; ++a)
        for (int i = 0; i < 100; ++i) idle.push_back(std::make_unique<Idle>("127.0.0." + std::to_string(a), d->port()));

    auto client = d->connect(KeyPair::generate(), d->token());
    EXPECT_EQ(d->call(client, Request::make<K::HostInfo>()).find("hostId")->as_string(), d->host_id());
    EXPECT_TRUE(idle.front()->ended_within(10000)) << "the oldest idle socket is still open";
    EXPECT_TRUE(idle[100]->ended_within(10000)) << "the oldest from the second address is still open";
    EXPECT_FALSE(idle.back()->ended_within(100)) << "the newest idle socket was dropped";
    std::size_t now = 0;
    for (int i = 0; i < 500; ++i) {
        now = open_descriptors(pid);
        if (now < before + 300) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_LT(now, before + 300) << "descriptors before " << before;
    EXPECT_FALSE(client->is_closed());
}

// A workspace "w1" over `folder`, seeded into a new data folder.
void seed_workspace(const fs::path& data, const fs::path& folder) {
    fs::create_directories(data);
    store::Store seed(data / "mossygecko.sqlite");
    dom::Workspace ws;
    ws.id = "w1";
    ws.projectId = "p1";
    ws.worktreePath = folder.string();
    seed.put(store::Table::Workspaces, ws.id, ws);
}

// A client that asks for big chunks and never reads them is dropped once 64 MiB wait for it,
// instead of growing the daemon without end.
TEST(RealDaemon, AClientThatDoesNotReadIsClosed) {
    TempDir dir;
    fs::create_directories(dir.path() / "tree");
    {
        std::ofstream big(dir.path() / "tree" / "big.bin", std::ios::binary);
        std::string chunk(1 << 20, 'z');
        for (int i = 0; i < 8; ++i) big << chunk;
    }
    seed_workspace(dir.path() / "data", dir.path() / "tree");
    Spawned d(dir.path() / "data", dir.path());
    auto bystander = d.connect(KeyPair::generate(), d.token());

    RawSocket s(d.port());
    s.admit(KeyPair::generate(), d.token());
    // Replies of 11 MB each; those of the requests that run at once are more than 64 MiB together.
    constexpr int n = 40;
    for (int i = 1; i <= n; ++i)
        s.send_sealed(request_plain(i, Request::make<K::FileRead>(req::FileRead{"w1", "big.bin", 0, 8u << 20})));
    EXPECT_TRUE(log_has(d, "connection closed error=client is not reading: more than 64 MiB wait to be sent\n", 60))
        << d.process().err();
    int replies = 0;
    try {
        for (; replies < n; ++replies) s.read_opened();
    } catch (const std::exception&) {
    }
    EXPECT_LT(replies, n);
    EXPECT_EQ(d.call(bystander, Request::make<K::HostInfo>()).find("hostId")->as_string(), d.host_id());
}

// A folder swapped for a link to outside the workspace between the check and the open is never
// read through: fileRead opens what it checked or fails.
TEST(RealDaemon, FileReadNeverFollowsALinkSwappedInAfterTheCheck) {
    TempDir dir;
    const auto tree = dir.path() / "tree", outside = dir.path() / "outside";
    fs::create_directories(tree / "real");
    fs::create_directories(outside);
    std::ofstream(tree / "real" / "f.txt") << "inside";
    std::ofstream(outside / "f.txt") << "SECRET";
    fs::create_directory_symlink(outside, tree / "link");
    fs::rename(tree / "real", tree / "sub");
    seed_workspace(dir.path() / "data", tree);
    Spawned d(dir.path() / "data", dir.path());
    auto c = d.connect(KeyPair::generate(), d.token());

    // Swaps "sub" between the real folder and the link, atomically, while the reads run.
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        for (int i = 0; !stop && i < 2'000'000; ++i) {
            fs::rename(tree / "sub", tree / "parked");
            fs::rename(tree / "link", tree / "sub");
            fs::rename(tree / "sub", tree / "link");
            fs::rename(tree / "parked", tree / "sub");
        }
    });
    int inside = 0;
    for (int i = 0; i < 1500; ++i) {
        try {
            auto chunk = d.call(c, Request::make<K::FileRead>(req::FileRead{"w1", "sub/f.txt", 0, 100}));
            auto data = chunk.find("data")->as_string();
            ASSERT_NE(data, mg_crypto::base64_encode(mg_crypto::text_bytes("SECRET"))) << "read through the link at " << i;
            ++inside;
        } catch (const mg_client::HostError&) {
            // Refused: outside, or a component that was a link when it was opened.
        }
    }
    stop = true;
    swapper.join();
    EXPECT_GT(inside, 0);
}

// Texts that become paths or arguments are refused whole instead of being cut at a NUL.
TEST(RealDaemon, NulBytesInPathsAndNamesAreRefused) {
    TempDir dir;
    fs::create_directories(dir.path() / "tree");
    std::ofstream(dir.path() / "tree" / "a") << "a";
    seed_workspace(dir.path() / "data", dir.path() / "tree");
    Spawned d(dir.path() / "data", dir.path());
    auto c = d.connect(KeyPair::generate(), d.token());
    const std::string nul("a\0b", 3);
    const std::pair<Request, std::string> cases[] = {
        {Request::make<K::FileRead>(req::FileRead{"w1", nul, 0, 10}), "the path holds a NUL byte"},
        {Request::make<K::FileList>(req::FileList{"w1", nul}), "the path holds a NUL byte"},
        {Request::make<K::DirectoryList>(req::DirectoryList{nul, false}), "the path holds a NUL byte"},
        {Request::make<K::DirectoryCreate>(req::DirectoryCreate{"~", nul}), "the folder name holds a NUL byte"},
        {Request::make<K::ProjectAdd>(req::ProjectAdd{(dir.path() / "tree").string() + std::string("\0x", 2)}),
         "the project path holds a NUL byte"},
    };
    for (const auto& [request, message] : cases) {
        try {
            d.call(c, request);
            ADD_FAILURE() << message << ": answered";
        } catch (const mg_client::HostError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
    EXPECT_FALSE(fs::exists(dir.path() / "home" / "a"));
}

// Entries that are no folder or cannot be looked at are left out; the listing goes on.
TEST(RealDaemon, DirectoryListSkipsEntriesItCannotRead) {
    SpawnedIn d;
    const auto home = d.dir() / "home";
    fs::create_directories(home / "pick" / "alpha");
    fs::create_directories(home / "pick" / "closed");
    ::chmod((home / "pick" / "closed").c_str(), 0);
    fs::create_symlink("nowhere", home / "pick" / "dangling");
    fs::create_symlink("loop", home / "pick" / "loop");
    ::mkfifo((home / "pick" / "fifo").c_str(), 0600);
    fs::create_directories(home / "pick" / "Beta\xff");
    auto c = d->connect(KeyPair::generate(), d->token());
    auto listing = d->call(c, Request::make<K::DirectoryList>(req::DirectoryList{std::string("~/pick"), false}));
    std::vector<std::string> names;
    for (const auto& e : listing.find("entries")->as_array()) names.push_back(e.find("name")->as_string());
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Beta\xef\xbf\xbd", "closed"}));
    ::chmod((home / "pick" / "closed").c_str(), 0700);
}

} // namespace
} // namespace mgd::testing
