// The self-update end to end: a copy of the real mgd installed in a host folder checks a loopback
// release server, downloads, unpacks and swaps in the release and exits with 75; a daemon that is
// not in a host folder refuses.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <exception>
#include <fstream>
#include <iostream>
#include <thread>

#include "../chats/fixture.hpp"
#include "../rpc/client.hpp"
#include "loopback_server.hpp"
#include "mg_proto/domain/host.hpp"
#include "mgd/store/store.hpp"
#include "mgd/tests/support/beside_program.hpp"
#include "tarball.hpp"

// POSIX leaves the declaration of environ to the program. InstalledHost walks it to build the
// daemon's environment.
extern char** environ;

namespace mgd::updates_testing {
namespace {

namespace fs = std::filesystem;
namespace dom = mg_proto::domain;
namespace req = mg_proto::messages::requests;
using mg_proto::messages::Request;
using K = mg_proto::messages::RequestKind;
using rpc_testing::wait;

// A copy of the real daemon at <root>/host/bin/mgd beside the marker, run from there with its
// own data and home folders and MG_UPDATE_URL set.
class InstalledHost {
public:
    // Returns only once the daemon serves, and throws with its stderr log otherwise. The root is
    // made canonical so that a temporary folder reached through a symlink still gives the same
    // paths everywhere.
    explicit InstalledHost(const std::string& update_url) : root_(fs::canonical(dir_.path())) {
        fs::create_directories(host() / "bin");
        std::ofstream(host() / "mossygecko-host") << "";
        fs::copy_file(MGD_BINARY, host() / "bin/mgd");
        // The add option keeps the permissions the copy came with and adds read, write and execute
        // for the owner.
        fs::permissions(host() / "bin/mgd", fs::perms::owner_all, fs::perm_options::add);
        fs::create_directories(root_ / "home");
        std::vector<std::string> env;
        // The daemon inherits the test's environment except for the keys set below, which would
        // otherwise appear twice, and MG_LOG, which is dropped and not set again. Whatever else a
        // test puts in its environment before constructing this object, such as MG_PLUGIN_DIR,
        // reaches the daemon.
        for (char** e = environ; *e; ++e) {
            std::string_view entry(*e);
            auto key = entry.substr(0, entry.find('='));
            if (key != "MG_DATA" && key != "HOME" && key != "MG_UPDATE_URL" && key != "MG_HOST_NAME" &&
                key != "SHELL" && key != "MG_LOG")
                env.emplace_back(entry);
        }
        for (std::string v : {"MG_DATA=" + data().string(), "HOME=" + (root_ / "home").string(),
                              "MG_UPDATE_URL=" + update_url, std::string("MG_HOST_NAME=test-host"),
                              std::string("SHELL=/bin/sh")})
            env.push_back(v);
        // Port 0 lets the kernel pick a free port, so parallel runs do not collide. serving()
        // learns the real one from the pairing file.
        std::vector<std::string> args{(host() / "bin/mgd").string(), "--listen", "127.0.0.1:0", "--relay-url", "off"};
        // argv and envp hold pointers into the strings of args and env, so both vectors must be
        // complete before the pointers are taken and must stay unchanged until the spawn. Each
        // array ends with the null pointer that posix_spawn expects.
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // The daemon gets an empty stdin and its own output files. mgd.err is the one log() reads
        // and a failed start quotes.
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 1, (root_ / "mgd.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&fa, 2, (root_ / "mgd.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // posix_spawn returns an error number and may leave the pid unspecified on failure, so
        // pid_ goes back to -1, the value that means there is no child.
        if (posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        if (pid_ <= 0 || !serving())
            throw std::runtime_error("mgd did not start: " + testing::slurp(root_ / "mgd.err"));
    }
    ~InstalledHost() {
        // The exception count covers a test that is left by a throw: during the unwinding
        // GoogleTest has not recorded that failure yet.
        if (::testing::Test::HasFailure() || std::uncaught_exceptions() > 0)
            std::cerr << "daemon log:\n" << log();
        // pid_ is -1 once the child has been reaped, so a pid the system may have given to another
        // process is never signalled. The wait after SIGKILL leaves no zombie and ends the daemon
        // before dir_ is destroyed.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    const fs::path& root() const { return root_; }
    fs::path host() const { return root_ / "host"; }
    fs::path data() const { return root_ / "data"; }
    std::string url() const { return "ws://127.0.0.1:" + std::to_string(port_) + "/"; }
    const std::string& token() const { return token_; }
    std::string log() const { return testing::slurp(root_ / "mgd.err"); }

    // The exit status once the daemon has ended; none when it still runs after 60 s.
    std::optional<int> exit_status() {
        // 3000 polls of 20 ms make the 60 s. The status can be collected once: a second call finds
        // pid_ at -1 and returns none at once.
        for (int i = 0; i < 3000 && pid_ > 0; ++i) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                // Death by a signal is reported as shells do it, so SIGKILL (9) gives 137 and
                // cannot pass for the expected 75.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }

private:
    // Polls for up to 60 s until the pairing file names this child, then takes the port and token
    // from it. A daemon that exits early is reaped here and ends the wait at once.
    bool serving() {
        for (int i = 0; i < 3000; ++i) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            auto text = testing::slurp(data() / "local-pairing.json");
            // A file that does not parse yet, for instance because it is still being written,
            // throws here. The exception is dropped and the next round reads the file again.
            try {
                auto v = mg_proto::json::parse(text);
                // The pid must be the child's own before the port and token are believed.
                if (auto* p = v.find("pid"); p && p->as_uint() == std::uint64_t(pid_)) {
                    port_ = static_cast<std::uint16_t>(v.find("port")->as_uint());
                    token_ = v.find("token")->as_string();
                    return true;
                }
            } catch (const std::exception&) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Members are initialised in this order and root_ is computed from dir_, so dir_ has to stay
    // first.
    rpc_testing::TempDir dir_;
    fs::path root_;
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
    std::string token_;
};

// One paired client connection with its event stream.
class Session {
public:
    Session(const std::string& url, const std::string& token) {
        // The connection reads the key while it runs: it lives as long as the session.
        auto co = mg_client::Connection::connect(url, key_, "update test", token);
        // The coroutine runs on the pool's threads while the test thread waits for its future,
        // which lets the tests read as plain sequential code.
        conn_ = wait(boost::asio::co_spawn(pool_, std::move(co), boost::asio::use_future));
        // The subscription is taken before the test sends a request of its own, so that events
        // caused by those requests arrive on it.
        events_ = conn_->events(pool_.get_executor());
    }
    // Gives up this session's share of the connection first, while the event subscription and the
    // pool still exist. Left to the member order, events_ would be destroyed before it.
    ~Session() { conn_.reset(); }

    mg_proto::json::Value call(const Request& r) {
        return wait(boost::asio::co_spawn(pool_, conn_->request_value(r), boost::asio::use_future));
    }
    dom::HostUpdate update(const Request& r) { return mg_proto::json::from_value<dom::HostUpdate>(call(r)); }
    dom::HostUpdate host_update() {
        return mg_proto::json::from_value<dom::HostInfo>(call(Request::make<K::HostInfo>())).update;
    }
    // The next "hostUpdateChanged" state; none once the stream has ended.
    std::optional<dom::HostUpdate> next_update() {
        // Blocks until a matching event arrives and discards events of other names on the way.
        for (;;) {
            auto r = wait(boost::asio::co_spawn(pool_, events_.receive(), boost::asio::use_future));
            // A receive without an item marks the end of the stream. Loops over next_update() rely
            // on this to finish when the daemon exits.
            if (!r.item)
                return std::nullopt;
            if (r.item->name() == "hostUpdateChanged")
                return mg_proto::json::from_value<dom::HostUpdate>(r.item->data());
        }
    }

private:
    // The order matters at destruction, which runs from the bottom up: the pool stops and joins
    // its threads before key_ goes, so no coroutine on them can still be reading the key.
    mg_crypto::KeyPair key_ = mg_crypto::KeyPair::generate();
    boost::asio::thread_pool pool_{2};
    std::shared_ptr<mg_client::Connection> conn_;
    mg_client::channels::Subscription<mg_client::Event> events_;
};

// The release server with a good tarball (or a doctored manifest entry) for version 99.0.
struct ReleaseServer {
    explicit ReleaseServer(const std::function<void(dom::HostReleaseFile&)>& edit = {}) {
        tarball = make_tarball(host_entries());
        dom::HostReleaseFile f{"host.tar.gz", server.url("/host.tar.gz"), tarball.size(), sha256_of(tarball)};
        // The entry describes the tarball truthfully until edit runs, so a test can falsify one
        // field while the bytes served stay the same.
        if (edit)
            edit(f);
        server.route("/download/host.json", Reply{200, manifest("99.0", platform, f), {}, false});
        server.route("/host.tar.gz", Reply{200, tarball, {}, false});
    }
    std::string manifest_url() { return server.url("/download/host.json"); }
    LoopbackServer server;
    std::string tarball;
};

// The check the daemon runs at start has finished.
dom::HostUpdate after_start_check(Session& s) {
    // Up to 1000 polls 20 ms apart, so about 20 s plus the time of the requests. A failed check
    // counts as finished too, and callers look at the phase if they care which it was.
    for (int i = 0; i < 1000; ++i) {
        auto u = s.host_update();
        if (u.checkedAt || u.phase == dom::HostUpdatePhase::Failed)
            return u;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    throw std::runtime_error("the start-up check did not finish");
}

// Whether two files hold the same bytes (the daemon binary runs to hundreds of megabytes).
bool same_content(const fs::path& a, const fs::path& b) {
    // The error codes turn a missing or unreadable file into false instead of an exception, so the
    // caller's expectation fails normally.
    std::error_code ea, eb;
    auto size_a = fs::file_size(a, ea), size_b = fs::file_size(b, eb);
    if (ea || eb || size_a != size_b)
        return false;
    std::ifstream in_a(a, std::ios::binary), in_b(b, std::ios::binary);
    std::vector<char> buf_a(1 << 20), buf_b(1 << 20);
    // Compares in steps of 1 MiB. For files of 2.5 MiB the third read is short and ends the loop,
    // but its 0.5 MiB are still compared because the check follows the reads. At an exact
    // multiple, one more round compares zero bytes.
    while (in_a && in_b) {
        in_a.read(buf_a.data(), static_cast<std::streamsize>(buf_a.size()));
        in_b.read(buf_b.data(), static_cast<std::streamsize>(buf_b.size()));
        if (in_a.gcount() != in_b.gcount() ||
            !std::equal(buf_a.begin(), buf_a.begin() + in_a.gcount(), buf_b.begin()))
            return false;
    }
    // Both streams must have stopped at the end of their file. A read error ends the loop as well,
    // but without eof, and so counts as different.
    return in_a.eof() && in_b.eof();
}

// Names of the entries directly in `folder` that contain ".update-". The tests expect none after
// an install, whether it worked or failed.
std::vector<std::string> update_folders(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().find(".update-") != std::string::npos)
            out.push_back(e.path().filename().string());
    return out;
}

TEST(SelfUpdate, AnInstalledDaemonUpdatesItselfAndExitsForItsSupervisor) {
    ReleaseServer release;
    InstalledHost installed(release.manifest_url());
    Session session(installed.url(), installed.token());

    auto checked = after_start_check(session);
    EXPECT_EQ(checked.install, dom::InstallKind::Tarball);
    EXPECT_EQ(checked.phase, dom::HostUpdatePhase::Idle) << installed.log();
    EXPECT_EQ(checked.available, (dom::AvailableHostUpdate{"99.0", "2030-01-01T00:00:00Z"}));
    // A second check on request finds the same release. Its time is compared with "not earlier"
    // because two quick checks may carry the same timestamp.
    auto again = session.update(Request::make<K::HostUpdateCheck>());
    EXPECT_EQ(again.available, checked.available);
    EXPECT_GE(again.checkedAt, checked.checkedAt);

    auto started = session.update(Request::make<K::HostUpdateInstall>(req::HostUpdateInstall{false}));
    EXPECT_EQ(started.phase, dom::HostUpdatePhase::Downloading);
    std::vector<dom::HostUpdatePhase> phases;
    std::uint64_t downloaded = 0;
    // The loop has no end condition of its own: it runs until the event stream ends, which happens
    // when the daemon restarts.
    while (auto u = session.next_update()) {
        // Skip what the checks before announced.
        if (phases.empty() && u->phase != dom::HostUpdatePhase::Downloading)
            continue;
        // Repeated states of one phase, such as progress during the download, collapse into one
        // entry, so the comparison below checks the order of phases and not the number of events.
        if (phases.empty() || phases.back() != u->phase)
            phases.push_back(u->phase);
        // Keeps the count of the last state seen, so the check below also needs the later phases
        // to carry the full count on.
        downloaded = u->downloaded;
    }
    using P = dom::HostUpdatePhase;
    EXPECT_EQ(phases, (std::vector<P>{P::Downloading, P::Installing, P::WaitingForAgents, P::Restarting}));
    EXPECT_EQ(downloaded, release.tarball.size());

    EXPECT_EQ(installed.exit_status(), 75) << installed.log();
    // bin/mgd is now the script from the tarball, and the binary that was running has moved to
    // host.previous unchanged.
    EXPECT_EQ(testing::slurp(installed.host() / "bin/mgd"), release_script);
    EXPECT_TRUE(same_content(installed.root() / "host.previous/bin/mgd", MGD_BINARY));
    EXPECT_EQ(update_folders(installed.root()), std::vector<std::string>{});
    EXPECT_NE(installed.log().find("installed host update version=99.0"), std::string::npos);
}

// An update installed at once while a chat is in a turn ends the daemon as a SIGTERM does: the
// chat is recorded as interrupted, to resume at the next start, and nothing of its agent's end is
// journaled. A child that ignores SIGTERM keeps the agent's group for the stop's grace: time
// enough for a chat's task that still ran to see its agent die.
TEST(SelfUpdate, AnUpdatesRestartLeavesAChatInATurnToResume) {
    ReleaseServer release;
    // The copy runs away from the build's plugin folder, which a chat's first prompt reads.
    const auto plugin_dir = (fs::path(MGD_BINARY).parent_path() / "../share/mossy.gecko/mossygecko-plugin").string();
    // This must come before InstalledHost, whose constructor copies the environment for the
    // daemon.
    testing::ScopedEnv plugin("MG_PLUGIN_DIR", plugin_dir.c_str());
    InstalledHost installed(release.manifest_url());
    Session session(installed.url(), installed.token());
    after_start_check(session);
    testing::TempDir scripts;
    // The single turn starts a shell that ignores SIGTERM, says something and then hangs, so the
    // chat stays in its turn until the daemon stops the agent.
    testing::ScriptedAgent agent(scripts, mg_proto::json::parse(R"({"turns": [[
        {"spawn": ["sh", "-c", "trap '' TERM; sleep 600"]}, {"text": "working on it"}, {"hang": true}]]})"),
                                 "scripted");
    session.call(Request::make<K::ProviderSet>(
        req::ProviderSet{dom::ProviderConfig{"scripted", "Scripted", true, chats_testing::node(), agent.args(), {}}}));
    auto chat = mg_proto::json::from_value<dom::AgentSession>(
        session.call(Request::make<K::SessionCreate>(req::SessionCreate{std::nullopt, "scripted", std::nullopt})));
    session.call(Request::make<K::SessionPrompt>(req::SessionPrompt{chat.id, {dom::prompt::Text{"a long job"}}}));
    // Waits until the agent has reported its child. Installing earlier could find no turn under
    // way, and the checks below would prove nothing.
    ASSERT_TRUE(testing::eventually([&] { return agent.events("spawned").size() == 1; })) << installed.log();

    session.update(Request::make<K::HostUpdateInstall>(req::HostUpdateInstall{true}));
    EXPECT_EQ(installed.exit_status(), 75) << installed.log();
    // The database is opened only after the daemon has exited, so what is read here is its final
    // state.
    store::Store stored(installed.data() / "mossygecko.sqlite");
    EXPECT_TRUE(stored.require<dom::AgentSession>(store::Table::Sessions, chat.id).interruptedAt) << installed.log();
    EXPECT_EQ(chats_testing::error_texts(stored.journal_after(chat.id, 0)), std::vector<std::string>{})
        << installed.log();
    // The spawned shell ignores SIGTERM and would sleep for 600 s, so it is killed by pid. If it
    // is already gone, the call merely fails.
    for (const auto& e : agent.events("spawned")) ::kill(static_cast<pid_t>(e.find("pid")->as_uint()), SIGKILL);
}

TEST(SelfUpdate, AFailedInstallIsReportedAndLeavesTheDaemonInPlace) {
    // Only the digest is wrong. Size and URL still fit, so the download runs to its end and fails
    // at the digest check.
    ReleaseServer release([](dom::HostReleaseFile& f) { f.sha256 = sha256_of("another tarball"); });
    InstalledHost installed(release.manifest_url());
    Session session(installed.url(), installed.token());
    after_start_check(session);

    session.update(Request::make<K::HostUpdateInstall>(req::HostUpdateInstall{true}));
    std::optional<dom::HostUpdate> u;
    // Passes over the earlier states until the failure. The loop also stops on an empty result,
    // which means the stream ended, and the assertion below then reports it.
    do
        u = session.next_update();
    while (u && u->phase != dom::HostUpdatePhase::Failed);
    ASSERT_TRUE(u);
    EXPECT_EQ(u->error, "host.tar.gz does not match its sha256");
    // The refusal comes before the swap: the installed binary is unchanged, there is no
    // host.previous, and the update folder is gone.
    EXPECT_TRUE(same_content(installed.host() / "bin/mgd", MGD_BINARY));
    EXPECT_FALSE(fs::exists(installed.root() / "host.previous"));
    EXPECT_EQ(update_folders(installed.root()), std::vector<std::string>{});
    // Still serving, and a new attempt may start from the failure.
    EXPECT_EQ(session.host_update().phase, dom::HostUpdatePhase::Failed);
    EXPECT_EQ(session.update(Request::make<K::HostUpdateCheck>()).phase, dom::HostUpdatePhase::Idle);
}

TEST(SelfUpdate, ADaemonOutsideAHostFolderRefusesBothRequests) {
    rpc_testing::Host host;
    rpc_testing::Client client(host, host.token());
    auto info = mg_proto::json::from_value<dom::HostInfo>(client.call(Request::make<K::HostInfo>()));
    // The state equals the initial one for an external install, so no check has altered it.
    EXPECT_EQ(info.update, dom::HostUpdate::at_start(dom::InstallKind::External));
    // Both requests get the same refusal, so asking for an install at once does not get past it.
    for (const auto& r : {Request::make<K::HostUpdateCheck>(),
                          Request::make<K::HostUpdateInstall>(req::HostUpdateInstall{true})})
        EXPECT_EQ(client.failure(r), "This host is updated by whoever installed it") << r.method();
}

} // namespace
} // namespace mgd::updates_testing
