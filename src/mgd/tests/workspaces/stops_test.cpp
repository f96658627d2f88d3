// However the daemon stops (SIGTERM, daemonShutdown, SIGKILL), the programs it runs to their end
// end with it: git and the smudge filter git runs under a workspace's checkout, the emoji
// picker's program, gh and the login check, and so do their children, in a process group of their
// own or holding the output of a program that has ended; a SIGTERM is not held up by them. A stop
// that cut a create short leaves nothing in the way: the next start clears the half-made worktree
// and its new branch, and the same create then succeeds, while folders and worktrees a person
// made are left alone. The slow programs wait on a FIFO the test holds closed, after writing their
// own pid and their parent's.
#include "repo.hpp"
#include "slow_program.hpp"
#include "../acp/agent.hpp"
#include "mg_proto/domain/provider.hpp"

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

namespace mgd::workspaces_testing {
namespace {

using rpc_testing::Client;
using rpc_testing::Host;
using Request = mg_proto::messages::Request;
using K = mg_proto::messages::RequestKind;
namespace req = mg_proto::messages::requests;
namespace dom = mg_proto::domain;
using namespace std::chrono_literals;

[[maybe_unused]] auto* identity = ::testing::AddGlobalTestEnvironment(new GitIdentity);

// The stop's own bound: no program the daemon started may outlive the daemon by more.
constexpr auto stop_bound = 5s;

struct Stop {
    const char* name;
    std::function<void(Host&, Client&)> stop;
    int status;
};

const std::vector<Stop>& stops() {
    static const std::vector<Stop> all{
        {"SIGTERM", [](Host& h, Client&) { h.process().signal(SIGTERM); }, 0},
        {"daemonShutdown", [](Host&, Client& c) { c.call(Request::make<K::DaemonShutdown>()); }, 0},
        {"SIGKILL", [](Host& h, Client&) { h.process().signal(SIGKILL); }, 128 + SIGKILL},
    };
    return all;
}

// The live processes running a program of `folder`, as "pid command" lines.
std::string programs_in(const fs::path& folder) {
    std::string found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos || testing::process_gone(std::stoi(name)))
            continue;
        std::string command = read_file(entry.path() / "cmdline");
        std::replace(command.begin(), command.end(), '\0', ' ');
        if (command.find(folder.string() + "/") != std::string::npos) found += name + " " + command + "\n";
    }
    return found;
}

class Stops : public ::testing::Test {
protected:
    ~Stops() override {
        if (HasFailure() && host) std::cerr << "daemon log:\n" << host->process().err();
    }

    // Stops the daemon as `s` says and checks that every pid the slow program noted in `pids` is
    // gone within the bound of the daemon's end; the file goes then, for the next run to fill.
    void stop(const Stop& s, const fs::path& pids, bool bounded = true) {
        const auto noted = pids_in(pids);
        ASSERT_FALSE(noted.empty()) << "no pid noted";
        const auto asked = std::chrono::steady_clock::now();
        s.stop(*host, *client);
        ASSERT_TRUE(testing::eventually([&] { return !host->process().running(); }, std::chrono::seconds(15)))
            << "the daemon did not end within 15 s";
        EXPECT_EQ(host->process().wait(), s.status);
        // Nothing it started held the stop to its bound.
        if (bounded) {
            EXPECT_LT(std::chrono::steady_clock::now() - asked, stop_bound);
            EXPECT_EQ(host->process().err().find("still running at shutdown"), std::string::npos)
                << "the stopped daemon's log:\n" << host->process().err();
        }
        const auto ended = std::chrono::steady_clock::now();
        for (int pid : noted) {
            // A child whose parent had ended notes init's pid as its parent's.
            if (pid <= 1) continue;
            EXPECT_TRUE(testing::eventually([&] { return testing::process_gone(pid); }, stop_bound))
                << "process " << pid << " outlived the daemon by " << stop_bound.count()
                << " s: " << read_file(fs::path("/proc") / std::to_string(pid) / "cmdline");
        }
        slowest = std::max(slowest, std::chrono::steady_clock::now() - ended);
        // Nor did one it started after the pids were read (a request's, during the stop).
        EXPECT_TRUE(testing::eventually([&] { return programs_in(pids.parent_path()).empty(); }, stop_bound))
            << "still running: " << programs_in(pids.parent_path());
        fs::remove(pids);
    }
    // Asks for a workspace on `branch`, stops the daemon as `s` says once the slow filter in
    // `slow` runs under its checkout, and checks that the create failed.
    void cut_create(const std::string& project, const std::string& branch, const fs::path& slow, const Stop& s) {
        // Whatever moment of the create the stop meets (its undo included), it holds the stop's
        // bound and every program of it ends.
        // The pids of an earlier create's filter would make the stop come before this one's runs.
        fs::remove(slow / "open");
        fs::remove(slow / "pids");
        const Request create = Request::make<K::WorkspaceCreate>(req::WorkspaceCreate{project, branch, std::nullopt, std::nullopt});
        auto pending = boost::asio::co_spawn(client->executor(), client->connection()->request_value(create),
                                             boost::asio::use_future);
        ASSERT_TRUE(testing::eventually([&] { return !pids_in(slow / "pids").empty(); }, std::chrono::seconds(30)))
            << "the smudge filter never ran";
        stop(s, slow / "pids", true);
        ASSERT_EQ(pending.wait_for(10s), std::future_status::ready) << "the cut create never answered";
        EXPECT_ANY_THROW(pending.get());
        // Nor does the stop start git on the create's undo: it would end that git at any moment,
        // as it takes a lock of the repository's among them, and the lock left would refuse the
        // next start's undo and every later create of the branch.
        EXPECT_EQ(host->process().err().find("started after the stop began"), std::string::npos) << host->process().err();
    }
    // A repository whose held.txt goes through the slow smudge filter in `slow`, and a daemon.
    fs::path held_repo(const fs::path& slow) {
        auto filter = slow_program(slow, "smudge", "exec cat");
        auto repo = make_repo(dir.path(), "app", {{"README.md", "hello\n"}, {".gitattributes", "held.txt filter=slow\n"},
                                                   {"held.txt", "held content\n"}});
        git(repo, {"config", "filter.slow.smudge", filter.string()});
        host = std::make_unique<Host>();
        client = std::make_unique<Client>(*host, host->token());
        return repo;
    }
    // Starts the daemon again, running `while_stopped` before; the daemon may have ended already.
    void restart(const std::function<void()>& while_stopped = {}) {
        client.reset();
        host->restart(SIGKILL, while_stopped);
        client = std::make_unique<Client>(*host, host->token());
    }
    std::size_t notes_left() {
        std::error_code ec;
        std::size_t n = 0;
        for (fs::directory_iterator it(host->data() / "worktree-creates", ec), end; !ec && it != end; it.increment(ec)) ++n;
        return n;
    }

    testing::TempDir dir;
    std::unique_ptr<Host> host;
    std::unique_ptr<Client> client;
    std::chrono::steady_clock::duration slowest{};
};

TEST_F(Stops, GitAndItsFilterEndWithTheDaemonAndTheCutCreateIsClearedAtTheNextStart) {
    const fs::path slow = dir.path() / "slow";
    auto hold = slow_program(slow, "hold", "");
    auto repo = make_repo(dir.path(), "app", {{"README.md", "hello\n"}, {".gitattributes", "held.txt filter=slow\n"},
                                               {"held.txt", "held content\n"}});
    const fs::path worktrees = repo.parent_path() / "app.worktrees";
    // What a person made: a plain folder, and a worktree of their own; neither has a note.
    write_file(worktrees / "by-hand" / "mine.txt", "mine\n");
    git(repo, {"worktree", "add", "-q", "-b", "person", (worktrees / "person").string()});

    host = std::make_unique<Host>();
    client = std::make_unique<Client>(*host, host->token());
    auto project = add_project(*client, repo);

    // A child holding the filter's output would hold git's, which git's runner reads to its end.
    for (std::size_t k = 0; k < 2; ++k)
    for (const auto& s : stops()) {
        const auto& holding = holdings()[k];
        SCOPED_TRACE(std::string(s.name) + ", the filter waiting on " + holding.name);
        const fs::path filter = slow / ("smudge-" + std::to_string(k));
        std::ofstream(filter) << "#!/bin/sh\n" << holding.program(hold) << "\nexec cat\n";
        fs::permissions(filter, fs::perms::owner_all);
        git(repo, {"config", "filter.slow.smudge", filter.string()});
        const std::string branch = "slow-" + std::to_string(k) + "-" + s.name;
        cut_create(project.id, branch, slow, s);
        if (HasFatalFailure()) return;
        // An undo the stop cut short is no failure: the next start finishes it.
        EXPECT_EQ(host->process().err().find("undoing a stopped worktree create failed"), std::string::npos)
            << host->process().err();
        restart();

        // The next start cleared the half-made worktree and the branch the create made.
        const fs::path folder = worktrees / branch;
        EXPECT_FALSE(fs::exists(folder)) << folder;
        EXPECT_EQ(git(repo, {"branch", "--list", branch}), "");
        EXPECT_EQ(git(repo, {"worktree", "list", "--porcelain"}).find(branch), std::string::npos);
        EXPECT_EQ(notes_left(), 0u);

        // The same create succeeds, whole.
        write_file(slow / "open", "");
        auto ws = create_workspace(*client, project.id, branch);
        EXPECT_EQ(fs::path(ws.worktreePath), folder);
        EXPECT_EQ(read_file(folder / "held.txt"), "held content\n");
        EXPECT_EQ(notes_left(), 0u);
    }
    EXPECT_EQ(read_file(worktrees / "by-hand" / "mine.txt"), "mine\n");
    EXPECT_TRUE(fs::exists(worktrees / "person" / "README.md"));
    EXPECT_NE(git(repo, {"rev-parse", "--verify", "--quiet", "refs/heads/person"}), "");
    // A create asked for the person's folder is refused and takes nothing of it.
    EXPECT_NE(client->failure(Request::make<K::WorkspaceCreate>(req::WorkspaceCreate{project.id, "by-hand", std::nullopt, std::nullopt}))
                  .find("already exists"),
              std::string::npos);
    client.reset();
    host->restart(SIGTERM);
    EXPECT_EQ(read_file(worktrees / "by-hand" / "mine.txt"), "mine\n");
    EXPECT_TRUE(fs::exists(worktrees / "person" / "README.md"));
    std::cout << "slowest end of a program after the daemon's: "
              << std::chrono::duration_cast<std::chrono::milliseconds>(slowest).count() << " ms\n";
}

// Whether git lists the worktree at `folder` as locked.
bool locked(const fs::path& repo, const fs::path& folder) {
    const std::string listing = git(repo, {"worktree", "list", "--porcelain"});
    const auto at = listing.find("worktree " + folder.string() + "\n");
    if (at == std::string::npos) return false;
    const auto end = listing.find("\n\n", at);
    return listing.substr(at, end == std::string::npos ? std::string::npos : end - at).find("\nlocked") != std::string::npos;
}

// What a person did at a cut create's folder before the next start: that start takes nothing of
// it, hands the worktree back unlocked, and its log says why. A file counts as the create's only
// when its bytes are HEAD's, whatever git's index says; a commit only the worktree's HEAD or its
// log reaches is kept with it.
TEST_F(Stops, TheNextStartKeepsACutCreatesFolderThatAPersonChanged) {
    const fs::path slow = dir.path() / "slow";
    const fs::path repo = held_repo(slow);
    auto project = add_project(*client, repo);

    // A commit of the person's, made in the leftover once its checkout is let through.
    const auto commit_in = [&](const fs::path& folder) {
        write_file(slow / "open", "");
        git(folder, {"reset", "-q", "--hard"});
        write_file(folder / "notes.txt", "mine\n");
        git(folder, {"add", "notes.txt"});
        git(folder, {"commit", "-q", "-m", "mine"});
        return git(folder, {"rev-parse", "HEAD"});
    };
    std::string commit; // the row's commit, when it makes one
    struct Change {
        const char* name;
        std::function<void(const fs::path& folder, const std::string& branch)> make;
        const char* logged;
        bool locked_before; // the create's own lock is on what the person changed
    };
    const std::vector<Change> changes{
        {"a file a person wrote into it",
         [](const fs::path& folder, const std::string&) { write_file(folder / "notes.txt", "mine\n"); },
         "holds what the create did not make", true},
        {"a file of HEAD a person rewrote, git's index not yet written",
         [](const fs::path& folder, const std::string&) {
             fs::remove(fs::path(git(folder, {"rev-parse", "--absolute-git-dir"})) / "index");
             write_file(folder / "README.md", "mine\n");
         },
         "holds what the create did not make", true},
        {"a file of HEAD a person wrote into a leftover cut before its files",
         [](const fs::path& folder, const std::string&) {
             fs::remove(fs::path(git(folder, {"rev-parse", "--absolute-git-dir"})) / "index");
             for (const auto& entry : fs::directory_iterator(folder))
                 if (entry.path().filename() != ".git") fs::remove_all(entry.path());
             write_file(folder / "README.md", "mine\n");
         },
         "holds what the create did not make", true},
        {"a commit on a detached HEAD",
         [&](const fs::path& folder, const std::string&) {
             git(folder, {"checkout", "-q", "--detach"});
             commit = commit_in(folder);
         },
         "holds a commit no branch holds", true},
        {"a commit only HEAD's log holds",
         [&](const fs::path& folder, const std::string&) {
             commit = commit_in(folder);
             git(folder, {"reset", "-q", "--hard", "HEAD~1"});
         },
         "holds a commit no branch holds", true},
        {"a worktree a person made there on that branch",
         [&](const fs::path& folder, const std::string& branch) {
             git(repo, {"worktree", "remove", "--force", "--force", folder.string()});
             write_file(slow / "open", "");
             git(repo, {"worktree", "add", "-q", folder.string(), branch});
             write_file(folder / "notes.txt", "mine\n");
             git(folder, {"add", "notes.txt"});
             git(folder, {"commit", "-q", "-m", "mine"});
         },
         "not the one it made", false},
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const auto& change = changes[i];
        SCOPED_TRACE(change.name);
        const std::string branch = "cut-" + std::to_string(i);
        const fs::path folder = repo.parent_path() / "app.worktrees" / branch;
        const fs::path readme = folder / "README.md";
        commit.clear();
        cut_create(project.id, branch, slow, stops()[2]);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(fs::exists(folder / ".git")) << "the cut create left no worktree";
        const std::string readme_before = read_file(readme);
        change.make(folder, branch);
        const std::string notes = read_file(folder / "notes.txt"), readme_made = read_file(readme);
        EXPECT_EQ(locked(repo, folder), change.locked_before);
        restart();

        EXPECT_TRUE(fs::exists(folder / ".git"));
        EXPECT_EQ(read_file(folder / "notes.txt"), notes);
        if (readme_made != readme_before) {
            EXPECT_EQ(read_file(readme), "mine\n");
        }
        if (!commit.empty()) {
            EXPECT_NE(git(folder, {"log", "-g", "--format=%H"}).find(commit), std::string::npos);
        }
        EXPECT_NE(git(repo, {"worktree", "list", "--porcelain"}).find("worktree " + folder.string()), std::string::npos);
        EXPECT_NE(git(repo, {"branch", "--list", branch}), "");
        EXPECT_EQ(notes_left(), 0u);
        EXPECT_TRUE(testing::eventually([&] { return host->process().err().find(change.logged) != std::string::npos; }))
            << host->process().err();
        // What is kept is the person's: unlocked, so that git's own removal takes it.
        EXPECT_FALSE(locked(repo, folder)) << git(repo, {"worktree", "list", "--porcelain"});
        // The note is gone, and the next start leaves the folder alone too.
        restart();
        EXPECT_EQ(read_file(folder / "notes.txt"), notes);
        EXPECT_TRUE(fs::exists(folder / ".git"));
        fs::remove(slow / "open");
    }
}

// The create's last git, the unlock of its recorded worktree, held on the daemon's PATH: the
// create's own connection is answered meanwhile, a stop during it ends the daemon within its
// bound, and the lock never outlives the create: the note stays until the next start has
// unlocked the worktree.
TEST_F(Stops, AStopDuringTheUnlockOfARecordedCreateLeavesNoLock) {
    const fs::path slow = dir.path() / "slow";
    slow_program(slow, "hold", "");
    const fs::path bin = dir.path() / "bin";
    fs::create_directories(bin);
    std::ofstream(bin / "git") << "#!/bin/sh\n"
                               << "case \" $* \" in *' worktree unlock '*)\n"
                               << "  echo \"$$ $PPID\" >> " << quote((slow / "pids").string()) << "\n"
                               << "  [ -e " << quote((slow / "open").string()) << " ] || read _ < "
                               << quote((slow / "gate").string()) << " ;;\n"
                               << "esac\n"
                               << "exec /usr/bin/git \"$@\"\n";
    fs::permissions(bin / "git", fs::perms::owner_all);
    // Read by the daemon's interactive login shell, whose PATH the daemon takes.
    const fs::path shell_start = dir.path() / "shell-start";
    std::ofstream(shell_start) << "PATH=" << quote(bin.string()) << ":\"$PATH\"\nexport PATH\n";
    auto repo = make_repo(dir.path(), "app");
    host = std::make_unique<Host>(std::vector<std::string>{}, std::vector<std::string>{"ENV=" + shell_start.string()});
    client = std::make_unique<Client>(*host, host->token());
    auto project = add_project(*client, repo);

    for (const auto* s : {&stops()[0], &stops()[1]}) {
        SCOPED_TRACE(s->name);
        const std::string branch = std::string("unlock-") + s->name;
        const fs::path folder = repo.parent_path() / "app.worktrees" / branch;
        // The last start's unlock noted its pids too.
        fs::remove(slow / "open");
        fs::remove(slow / "pids");
        const Request create = Request::make<K::WorkspaceCreate>(req::WorkspaceCreate{project.id, branch, std::nullopt, std::nullopt});
        auto created = boost::asio::co_spawn(client->executor(), client->connection()->request_value(create),
                                             boost::asio::use_future);
        ASSERT_TRUE(testing::eventually([&] { return !pids_in(slow / "pids").empty(); }, std::chrono::seconds(30)))
            << "the unlock never ran";
        // The same connection's next request is not held behind the unlock's git.
        const Request list = Request::make<K::WorkspacesList>();
        auto listed = boost::asio::co_spawn(client->executor(), client->connection()->request_value(list),
                                            boost::asio::use_future);
        const auto asked = std::chrono::steady_clock::now();
        ASSERT_EQ(listed.wait_for(30s), std::future_status::ready) << "the list waited on the unlock";
        std::cout << s->name << ": the list answered during the held unlock in "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked).count()
                  << " ms\n";
        EXPECT_NE(mg_proto::json::to_text(listed.get()).find(branch), std::string::npos);
        EXPECT_TRUE(locked(repo, folder));
        const auto stopped = std::chrono::steady_clock::now();
        stop(*s, slow / "pids");
        if (HasFatalFailure()) return;
        std::cout << s->name << ": the daemon and the unlock's git ended "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - stopped).count()
                  << " ms after the stop was asked\n";
        EXPECT_EQ(created.wait_for(10s), std::future_status::ready) << "the create never answered";
        restart([&] { write_file(slow / "open", ""); });

        // The next start unlocked the recorded worktree, and only then let its note go.
        EXPECT_FALSE(locked(repo, folder)) << git(repo, {"worktree", "list", "--porcelain"});
        EXPECT_EQ(notes_left(), 0u);
        EXPECT_TRUE(fs::exists(folder / "README.md"));
        git(repo, {"worktree", "remove", folder.string()});
    }
}

// A branch a person made with a cut create's name after its own undo had deleted the create's
// (the note left, as a stop cut that undo) is the person's: the next start keeps it. And a branch
// the person checked out elsewhere holds the undo up with words that say so.
TEST_F(Stops, TheNextStartDeletesOnlyTheBranchTheCutCreateMade) {
    const fs::path slow = dir.path() / "slow";
    const fs::path repo = held_repo(slow);
    write_file(repo / "second.txt", "second\n");
    git(repo, {"add", "second.txt"});
    git(repo, {"commit", "-q", "-m", "second"});
    auto project = add_project(*client, repo);
    const auto undone_by_git = [&](const fs::path& folder, const std::string& branch) {
        git(repo, {"worktree", "remove", "--force", "--force", folder.string()});
        git(repo, {"branch", "-D", branch});
    };

    // Made again at another commit.
    const fs::path folder = repo.parent_path() / "app.worktrees" / "again";
    cut_create(project.id, "again", slow, stops()[2]);
    ASSERT_FALSE(HasFatalFailure());
    undone_by_git(folder, "again");
    git(repo, {"branch", "again", "main~1"});
    const std::string tip = git(repo, {"rev-parse", "again"});
    restart();
    EXPECT_EQ(git(repo, {"rev-parse", "again"}), tip);
    EXPECT_EQ(notes_left(), 0u);
    EXPECT_TRUE(testing::eventually(
        [&] { return host->process().err().find("not where the create started it") != std::string::npos; }))
        << host->process().err();

    // Checked out by the person at another folder.
    const fs::path elsewhere = dir.path() / "elsewhere";
    cut_create(project.id, "taken", slow, stops()[2]);
    ASSERT_FALSE(HasFatalFailure());
    git(repo, {"worktree", "remove", "--force", "--force", (repo.parent_path() / "app.worktrees" / "taken").string()});
    write_file(slow / "open", "");
    git(repo, {"worktree", "add", "-q", elsewhere.string(), "taken"});
    restart();
    const std::string refused = client->failure(
        Request::make<K::WorkspaceCreate>(req::WorkspaceCreate{project.id, "taken", std::nullopt, std::nullopt}));
    EXPECT_NE(refused.find("could not be undone: its branch 'taken' is checked out at '" + elsewhere.string() + "'"),
              std::string::npos)
        << refused;
    EXPECT_NE(git(repo, {"branch", "--list", "taken"}), "");
}

// A create whose checkout fails undoes itself; a SIGKILL after its undo deleted the branch the
// create made, before the undo was through, then a person makes a branch of that name at the
// same commit: the next start keeps it, since the undo noted the step it had done.
TEST_F(Stops, TheNextStartKeepsABranchMadeAgainAfterACutUndoDeletedItsOwn) {
    const fs::path slow = dir.path() / "slow";
    slow_program(slow, "hold", "");
    const fs::path deleted = dir.path() / "deleted";
    const fs::path bin = dir.path() / "bin";
    fs::create_directories(bin);
    // The daemon's first worktree listing after a branch was deleted waits on the gate, once.
    const fs::path held = dir.path() / "held";
    std::ofstream(bin / "git") << "#!/bin/sh\n"
                               << "case \" $* \" in *' worktree list '*)\n"
                               << "  if [ -e " << quote(deleted.string()) << " ] && [ ! -e " << quote(held.string())
                               << " ]; then\n"
                               << "    : > " << quote(held.string()) << "\n"
                               << "    echo \"$$ $PPID\" >> " << quote((slow / "pids").string()) << "\n"
                               << "    read _ < " << quote((slow / "gate").string()) << "\n"
                               << "  fi ;;\n"
                               << "*' branch -D '*) /usr/bin/git \"$@\" && : > " << quote(deleted.string()) << "; exit $? ;;\n"
                               << "esac\n"
                               << "exec /usr/bin/git \"$@\"\n";
    fs::permissions(bin / "git", fs::perms::owner_all);
    const fs::path shell_start = dir.path() / "shell-start";
    std::ofstream(shell_start) << "PATH=" << quote(bin.string()) << ":\"$PATH\"\nexport PATH\n";
    // A checkout that fails: the filter git must run exits with an error.
    auto repo = make_repo(dir.path(), "app", {{"README.md", "hello\n"}, {".gitattributes", "held.txt filter=broken\n"},
                                               {"held.txt", "held content\n"}});
    git(repo, {"config", "filter.broken.smudge", "false"});
    git(repo, {"config", "filter.broken.required", "true"});
    host = std::make_unique<Host>(std::vector<std::string>{}, std::vector<std::string>{"ENV=" + shell_start.string()});
    client = std::make_unique<Client>(*host, host->token());
    auto project = add_project(*client, repo);
    // Git's own checkout, which runs the filter (copies of the main checkout's files would not).
    dom::HostSettings settings;
    settings.cloneWorkspaces = false;
    client->call(Request::make<K::HostSettingsSet>(req::HostSettingsSet{settings}));
    const std::string start = git(repo, {"rev-parse", "main"});

    const Request create = Request::make<K::WorkspaceCreate>(req::WorkspaceCreate{project.id, "again", std::nullopt, std::nullopt});
    auto pending = boost::asio::co_spawn(client->executor(), client->connection()->request_value(create),
                                         boost::asio::use_future);
    ASSERT_TRUE(testing::eventually([&] { return !pids_in(slow / "pids").empty(); }, std::chrono::seconds(30)))
        << "the undo never deleted the branch";
    EXPECT_EQ(git(repo, {"branch", "--list", "again"}), "");
    EXPECT_EQ(notes_left(), 1u);
    stop(stops()[2], slow / "pids");
    if (HasFatalFailure()) return;
    ASSERT_EQ(pending.wait_for(10s), std::future_status::ready) << "the cut create never answered";
    EXPECT_ANY_THROW(pending.get());
    git(repo, {"branch", "again", start});
    git(repo, {"config", "branch.again.description", "mine"});
    restart();

    EXPECT_EQ(git(repo, {"rev-parse", "again"}), start);
    EXPECT_EQ(git(repo, {"config", "branch.again.description"}), "mine");
    EXPECT_EQ(notes_left(), 0u);
    EXPECT_FALSE(fs::exists(repo.parent_path() / "app.worktrees" / "again"));
}

// A daemon killed after it started a program and before it named the program's session to its
// exit watch (a test holds it there): the program ends with it all the same.
TEST_F(Stops, AProgramStartedAsTheDaemonDiedEndsWithIt) {
    const fs::path slow = dir.path() / "slow";
    auto program = slow_program(slow, "pick-emoji", "printf '\\360\\237\\232\\200\\n'");
    host = std::make_unique<Host>(std::vector<std::string>{"--emoji-cli", program.string()},
                                  std::vector<std::string>{"MG_TEST_HOLD_TOOL_START=pick-emoji"});
    client = std::make_unique<Client>(*host, host->token());
    fs::create_directories(dir.path() / "qzx");
    client->call(Request::make<K::ProjectAdd>(req::ProjectAdd{(dir.path() / "qzx").string()}));
    ASSERT_TRUE(testing::eventually([&] { return !pids_in(slow / "pids").empty(); }, std::chrono::seconds(30)))
        << "the emoji program never ran";
    stop(stops()[2], slow / "pids");
}

// An emoji pick that a stop cuts short stores nothing, not even the keywords' answer: the
// project stays pending and the next start picks it with the program's answer.
TEST_F(Stops, ACutEmojiPickStoresNothingAndRunsAgainAtTheNextStart) {
    const fs::path slow = dir.path() / "slow";
    auto program = slow_program(slow, "pick-emoji", "printf '\\360\\237\\232\\200\\n'");
    host = std::make_unique<Host>(std::vector<std::string>{"--emoji-cli", program.string()});
    client = std::make_unique<Client>(*host, host->token());
    // A name the keywords know, so that a fallback would show.
    fs::create_directories(dir.path() / "android");
    const auto id = mg_proto::json::from_value<dom::Project>(
                        client->call(Request::make<K::ProjectAdd>(req::ProjectAdd{(dir.path() / "android").string()})))
                        .id;
    const auto stored = [&] { return host_store(*host).get<dom::Project>(store::Table::Projects, id); };
    for (int round = 0; round < 4; ++round) {
        const auto& s = stops()[round % 2];
        SCOPED_TRACE(std::string(s.name) + ", round " + std::to_string(round));
        if (round > 0) client->call(Request::make<K::ProjectAutoEmoji>(req::ProjectRef{id}));
        ASSERT_TRUE(testing::eventually([&] { return !pids_in(slow / "pids").empty(); }, std::chrono::seconds(30)))
            << "the emoji program never ran";
        stop(s, slow / "pids");
        if (HasFatalFailure()) return;
        EXPECT_EQ(stored()->emojiSource, dom::EmojiSource::Pending) << stored()->emoji.value_or("(none)");
        EXPECT_EQ(host->process().err().find("using name keywords"), std::string::npos) << "a cut pick says it used the keywords";
        restart([&] { write_file(slow / "open", ""); });
        EXPECT_TRUE(testing::eventually([&] { return stored()->emojiSource == dom::EmojiSource::Host; }))
            << "never picked again";
        EXPECT_EQ(stored()->emoji.value_or("(none)"), "\xf0\x9f\x9a\x80");
        fs::remove(slow / "open");
        fs::remove(slow / "pids");
    }
}

// A daemon killed after it started a chat's agent and before it named the agent's process group
// to its exit watch (a test holds it there): the agent, which never reads its input and so never
// sees the daemon's end, ends with it all the same, and so does a child of it.
TEST_F(Stops, AnAgentStartedAsTheDaemonDiedEndsWithIt) {
    const fs::path slow = dir.path() / "slow";
    auto child = slow_program(slow, "hold", "");
    const fs::path agent = slow / "held-agent";
    std::ofstream(agent) << "#!/bin/sh\n" << quote(child.string()) << " &\n" << "exec " << quote(child.string()) << "\n";
    fs::permissions(agent, fs::perms::owner_all);
    host = std::make_unique<Host>(std::vector<std::string>{},
                                  std::vector<std::string>{"MG_TEST_HOLD_TOOL_START=held-agent"});
    client = std::make_unique<Client>(*host, host->token());
    client->call(Request::make<K::ProviderSet>(
        req::ProviderSet{dom::ProviderConfig{"held", "Held", true, agent.string(), std::vector<std::string>{}, {}}}));
    // Answered only once the agent is on the list; the request lives as long as its call.
    const Request create = Request::make<K::SessionCreate>(req::SessionCreate{std::nullopt, "held", std::nullopt});
    auto chat = boost::asio::co_spawn(client->executor(), client->connection()->request_value(create),
                                      boost::asio::use_future);
    ASSERT_TRUE(testing::eventually([&] { return pids_in(slow / "pids").size() >= 4; }, std::chrono::seconds(30)))
        << "the agent never ran";
    stop(stops()[2], slow / "pids");
}

// The git folder of the worktree a cut create locked with its own reason.
fs::path locked_git_folder(const fs::path& repo) {
    std::error_code ec;
    for (fs::directory_iterator it(repo / ".git" / "worktrees", ec), end; !ec && it != end; it.increment(ec))
        if (read_file(it->path() / "locked").starts_with("mgd create ")) return it->path();
    return {};
}

void remove_all_but_git_file(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename() != ".git") fs::remove_all(entry.path());
}

// Git was ended at some moment of adding the worktree or of removing it again (the create's own
// undo, cut in turn): each state either git leaves is cleared at the next start, whatever is left
// of the folder, its `.git` file and git's record of it, and the same create then succeeds; a
// file a person put in what is left is kept.
TEST_F(Stops, TheNextStartClearsACutCreateAtEveryMomentOfGitsAddAndRemove) {
    const fs::path slow = dir.path() / "slow";
    const fs::path repo = held_repo(slow);
    auto project = add_project(*client, repo);

    struct Moment {
        const char* name;
        // Turns what the cut create left (its worktree recorded and locked) into what git leaves
        // when it is ended at this moment.
        std::function<void(const fs::path& folder, const fs::path& record)> make;
    };
    const std::vector<Moment> moments{
        {"during the checkout", [](const fs::path&, const fs::path&) {}},
        {"adding: before the worktree's HEAD was set",
         [](const fs::path& folder, const fs::path& record) {
             remove_all_but_git_file(folder);
             write_file(record / "HEAD", std::string(40, '0') + "\n");
         }},
        {"adding: before git's record of it was whole",
         [](const fs::path& folder, const fs::path& record) {
             remove_all_but_git_file(folder);
             for (const char* name : {"gitdir", "commondir", "HEAD", "index"}) fs::remove(record / name);
         }},
        {"adding: before the folder's .git file",
         [](const fs::path& folder, const fs::path& record) {
             fs::remove_all(folder);
             fs::create_directories(folder);
             for (const char* name : {"gitdir", "commondir", "HEAD", "index"}) fs::remove(record / name);
         }},
        {"removing: the folder half gone, its .git file first",
         [](const fs::path& folder, const fs::path&) {
             remove_all_but_git_file(folder);
             write_file(folder / "README.md", "hello\n");
             fs::remove(folder / ".git");
         }},
        {"removing: the folder gone, the record left", [](const fs::path& folder, const fs::path&) { fs::remove_all(folder); }},
        {"removing: the folder gone, then the record's lock",
         [](const fs::path& folder, const fs::path& record) {
             fs::remove_all(folder);
             fs::remove(record / "locked");
         }},
        {"during the checkout: files cut short in their writing",
         [](const fs::path& folder, const fs::path&) {
             write_file(folder / "README.md", "hel");
             write_file(folder / "held.txt", "");
         }},
        {"during the checkout: an empty file, git's index not yet written",
         [](const fs::path& folder, const fs::path& record) {
             fs::remove(record / "index");
             write_file(folder / "held.txt", "");
         }},
        {"filling: the probe of copy-on-write clones cut short",
         [](const fs::path& folder, const fs::path&) { write_file(folder / ".mg-clone-probe-4242-0", "ref: refs/he"); }},
        {"adding: git took its own record, the folder and its .git file left",
         [](const fs::path&, const fs::path& record) { fs::remove_all(record); }},
        {"adding: git took its own record and the folder's .git file",
         [](const fs::path& folder, const fs::path& record) {
             fs::remove_all(record);
             fs::remove(folder / ".git");
         }},
    };
    for (std::size_t i = 0; i < moments.size(); ++i) {
        const auto& moment = moments[i];
        SCOPED_TRACE(moment.name);
        const std::string branch = "moment-" + std::to_string(i);
        const fs::path folder = repo.parent_path() / "app.worktrees" / branch;
        cut_create(project.id, branch, slow, stops()[2]);
        if (HasFatalFailure()) return;
        const fs::path record = locked_git_folder(repo);
        ASSERT_FALSE(record.empty()) << "the cut create left no locked worktree";
        moment.make(folder, record);
        restart();

        EXPECT_FALSE(fs::exists(folder)) << folder;
        EXPECT_FALSE(fs::exists(record)) << record;
        EXPECT_EQ(git(repo, {"branch", "--list", branch}), "");
        EXPECT_EQ(git(repo, {"worktree", "list", "--porcelain"}).find(branch), std::string::npos);
        EXPECT_EQ(notes_left(), 0u);
        write_file(slow / "open", "");
        auto ws = create_workspace(*client, project.id, branch);
        EXPECT_EQ(read_file(folder / "held.txt"), "held content\n");
    }

    // What a person put beside the files a cut removal left stays, and so does git's record, unlocked.
    const fs::path folder = repo.parent_path() / "app.worktrees" / "moment-kept";
    cut_create(project.id, "moment-kept", slow, stops()[2]);
    ASSERT_FALSE(HasFatalFailure());
    remove_all_but_git_file(folder);
    write_file(folder / "notes.txt", "mine\n");
    fs::remove(folder / ".git");
    restart();
    EXPECT_EQ(read_file(folder / "notes.txt"), "mine\n");
    EXPECT_NE(git(repo, {"worktree", "list", "--porcelain"}).find("branch refs/heads/moment-kept"), std::string::npos);
    EXPECT_FALSE(locked(repo, folder)) << git(repo, {"worktree", "list", "--porcelain"});
    EXPECT_TRUE(testing::eventually(
        [&] { return host->process().err().find("holds what the create did not make") != std::string::npos; }))
        << host->process().err();
    EXPECT_EQ(notes_left(), 0u);

    // A person's file in what a cut add left: kept, with no lock of the create's left, and the
    // next create of that name is refused in words that name the folder: git's for a worktree it
    // lists, else words that say what to do.
    const std::vector<Moment> kept{
        {"adding: before the worktree's HEAD was set",
         [](const fs::path& folder, const fs::path& record) {
             remove_all_but_git_file(folder);
             write_file(record / "HEAD", std::string(40, '0') + "\n");
         }},
        {"adding: git took its own record", [](const fs::path&, const fs::path& record) { fs::remove_all(record); }},
    };
    const char* const what_to_do =
        ": move or delete that folder (with git worktree remove when it is a worktree), or choose another branch name";
    for (std::size_t i = 0; i < kept.size(); ++i) {
        SCOPED_TRACE(std::string("a person's file, ") + kept[i].name);
        const std::string branch = "kept-" + std::to_string(i);
        const fs::path folder = repo.parent_path() / "app.worktrees" / branch;
        cut_create(project.id, branch, slow, stops()[2]);
        if (HasFatalFailure()) return;
        kept[i].make(folder, locked_git_folder(repo));
        write_file(folder / "notes.txt", "mine\n");
        restart();
        EXPECT_EQ(read_file(folder / "notes.txt"), "mine\n");
        EXPECT_EQ(locked_git_folder(repo), fs::path()) << "a lock of the create's is left";
        EXPECT_EQ(notes_left(), 0u);
        EXPECT_TRUE(testing::eventually([&] { return host->process().err().find("left alone") != std::string::npos; }))
            << host->process().err();
        EXPECT_EQ(host->process().err().find("undoing a stopped worktree create failed"), std::string::npos)
            << host->process().err();
        const std::string refused = client->failure(
            Request::make<K::WorkspaceCreate>(req::WorkspaceCreate{project.id, branch, std::nullopt, std::nullopt}));
        EXPECT_NE(refused.find("'" + folder.string() + "' already exists"), std::string::npos) << refused;
        if (i == 1) {
            EXPECT_EQ(refused, "'" + folder.string() + "' already exists" + what_to_do);
        }
        EXPECT_EQ(read_file(folder / "notes.txt"), "mine\n");
        fs::remove(slow / "open");
    }
}

// The pids of `root` and of every live process below it.
std::set<pid_t> process_tree(pid_t root) {
    std::map<pid_t, std::vector<pid_t>> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        // "pid (command) state ppid ...": the command may hold spaces and parentheses.
        const std::string stat = read_file(entry.path() / "stat");
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 1));
        std::string state;
        pid_t parent = 0;
        if (rest >> state >> parent) children[parent].push_back(std::stoi(name));
    }
    std::set<pid_t> tree{root};
    std::vector<pid_t> next{root};
    while (!next.empty()) {
        const pid_t at = next.back();
        next.pop_back();
        for (pid_t child : children[at])
            if (tree.insert(child).second) next.push_back(child);
    }
    return tree;
}

// A power cut: the daemon and everything it runs stop where they are, all at once, and end so;
// no process cleans up after itself or after another. The pids it ended.
std::set<pid_t> power_cut(pid_t daemon) {
    std::set<pid_t> frozen;
    for (bool more = true; more;) {
        more = false;
        for (pid_t pid : process_tree(daemon))
            if (frozen.insert(pid).second) {
                ::kill(pid, SIGSTOP);
                more = true;
            }
    }
    for (pid_t pid : frozen) ::kill(pid, SIGKILL);
    return frozen;
}

// Creates cut at random moments, not only where a program holds them, by every kind of stop and
// in both ways of filling a worktree, nobody changing anything meanwhile: the next start leaves
// nothing of the cut create in the way and no lock of it, and the same create then succeeds (or
// had succeeded, and its worktree is whole). MG_CUT_CREATES sets how many cuts (30 unless set),
// MG_CUT_SEED the seed (a random one unless set); a failure names both and the moment.
TEST_F(Stops, ACreateCutAtARandomMomentLeavesNothingInTheWayOfTheNext) {
    const char* many = std::getenv("MG_CUT_CREATES");
    const int cuts = many ? std::max(1, std::atoi(many)) : 30;
    const char* seeded = std::getenv("MG_CUT_SEED");
    const unsigned seed = seeded ? static_cast<unsigned>(std::strtoul(seeded, nullptr, 10)) : std::random_device{}();
    std::cout << "cuts " << cuts << ", seed " << seed << "\n";
    std::mt19937 random(seed);

    // Enough files, and big enough ones, that a cut meets git and the copies writing them.
    std::vector<std::pair<std::string, std::string>> files{{"README.md", "hello\n"}};
    for (int i = 0; i < 120; ++i)
        files.emplace_back("src/d" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".txt",
                           std::string(300 + 211 * i, char('a' + i % 26)) + "\n");
    files.emplace_back("big.bin", std::string(2 << 20, 'b'));
    auto repo = make_repo(dir.path(), "app", files);
    sh(repo, "ln -s README.md link && printf '#!/bin/sh\\n' > run.sh && chmod +x run.sh && git add -A && "
             "git -c user.name=Test -c user.email=test@example.com commit -q -m more");
    host = std::make_unique<Host>();
    client = std::make_unique<Client>(*host, host->token());
    auto project = add_project(*client, repo);

    struct Cut {
        const char* name;
        std::function<std::set<pid_t>(Host&)> cut; // the pids that must end with the daemon
    };
    const std::vector<Cut> kinds{
        {"SIGTERM",
         [](Host& h) {
             auto tree = process_tree(h.process().pid());
             h.process().signal(SIGTERM);
             return tree;
         }},
        {"SIGKILL",
         [](Host& h) {
             auto tree = process_tree(h.process().pid());
             h.process().signal(SIGKILL);
             return tree;
         }},
        {"a power cut", [](Host& h) { return power_cut(h.process().pid()); }},
    };
    const auto fill_by = [&](bool copies) {
        dom::HostSettings settings;
        settings.cloneWorkspaces = copies;
        client->call(Request::make<K::HostSettingsSet>(req::HostSettingsSet{settings}));
    };
    const auto whole = [&](const fs::path& folder) {
        EXPECT_EQ(git(folder, {"status", "--porcelain", "--untracked-files=all", "--ignored"}), "");
        EXPECT_EQ(fs::file_size(folder / "big.bin"), std::size_t(2 << 20));
        EXPECT_FALSE(locked(repo, folder)) << git(repo, {"worktree", "list", "--porcelain"});
    };

    // How long a create takes in each mode: the cuts fall within it.
    std::chrono::microseconds takes[2];
    for (int copies = 0; copies < 2; ++copies) {
        fill_by(copies == 1);
        const auto started = std::chrono::steady_clock::now();
        whole(create_workspace(*client, project.id, "whole-" + std::to_string(copies)).worktreePath);
        takes[copies] = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
        std::cout << (copies ? "copies" : "git's checkout") << ": a create takes " << takes[copies].count() << " us\n";
    }

    // What the stopped daemon and the next start did, by cut, for the counts at the end.
    const std::vector<std::string> deeds{"is left to the next start",
                                         "was cut short; the next start finishes it",
                                         "removed a worktree a stopped create left",
                                         "removed the record of a worktree a stopped create left",
                                         "removed what a stopped create's git left of its folder",
                                         "git could not remove a stopped create's worktree",
                                         "unlocking a new worktree failed"};
    std::map<std::string, int> done;
    int recorded_before = 0;
    for (int n = 0; n < cuts; ++n) {
        const bool copies = n % 2 == 1;
        const auto& kind = kinds[(n / 2) % kinds.size()];
        const auto at = std::chrono::microseconds(
            std::uniform_int_distribution<std::int64_t>(0, takes[copies].count() * 6 / 5)(random));
        const std::string branch = "cut-" + std::to_string(n);
        const fs::path folder = repo.parent_path() / "app.worktrees" / branch;
        SCOPED_TRACE("cut " + std::to_string(n) + " (seed " + std::to_string(seed) + "): " + kind.name + " " +
                     std::to_string(at.count()) + " us into a create by " + (copies ? "copies" : "git's checkout"));
        fill_by(copies);
        const Request create = Request::make<K::WorkspaceCreate>(req::WorkspaceCreate{project.id, branch, std::nullopt, std::nullopt});
        auto pending = boost::asio::co_spawn(client->executor(), client->connection()->request_value(create),
                                             boost::asio::use_future);
        // The moment is what is under test; nothing is waited for.
        std::this_thread::sleep_for(at);
        const auto ended = kind.cut(*host);
        ASSERT_TRUE(testing::eventually([&] { return !host->process().running(); }, std::chrono::seconds(30)))
            << "the daemon did not end";
        ASSERT_TRUE(testing::eventually(
            [&] { return std::all_of(ended.begin(), ended.end(), [](pid_t pid) { return testing::process_gone(pid); }); },
            std::chrono::seconds(30)))
            << "a program of the daemon outlived it";
        ASSERT_EQ(pending.wait_for(10s), std::future_status::ready) << "the cut create never answered";
        try {
            pending.get();
        } catch (const std::exception&) {
        }
        const std::string cut_log = host->process().err();
        restart();
        for (const auto& deed : deeds)
            if ((cut_log + host->process().err()).find(deed) != std::string::npos) ++done[deed];

        EXPECT_EQ(locked_git_folder(repo), fs::path()) << "a lock of the create's is left";
        EXPECT_EQ(notes_left(), 0u);
        const std::string log = host->process().err();
        EXPECT_EQ(log.find("left alone"), std::string::npos) << log;
        EXPECT_EQ(log.find("undoing a stopped worktree create failed"), std::string::npos) << log;
        const auto listed = list_workspaces(*client);
        if (std::any_of(listed.begin(), listed.end(), [&](const dom::Workspace& ws) { return ws.branch == branch; })) {
            ++recorded_before;
        } else {
            try {
                EXPECT_EQ(fs::path(create_workspace(*client, project.id, branch).worktreePath), folder);
            } catch (const std::exception& e) {
                ADD_FAILURE() << "the next create failed: " << e.what() << "\nthe cut daemon's log:\n" << cut_log
                              << "\nthe start's log:\n" << log;
                continue;
            }
        }
        whole(folder);
        if (HasFailure()) return;
    }
    std::cout << cuts << " cuts, " << recorded_before << " after the create was recorded\n";
    for (const auto& [deed, times] : done) std::cout << "  " << times << " cuts: " << deed << "\n";
}

// A program of the daemon's own tools, run to its end in a session of its own: the option that
// names it, what it prints once let on, what the daemon needs before it runs it (once, after the
// first start), and what makes it run; the login check runs at every start besides.
struct StoppedTool {
    const char* name;
    const char* option;
    const char* answer;
    std::function<void(Host&, Client&)> prepare;
    std::function<void(Client&)> ask;
};

// A pick the stop cut short may have stored the keywords' answer before the daemon ended, so each
// row asks again for the project, as a person would with "pick for me"; the lookup of a
// workspace's pull request waits on gh; the accounts' list asks for a login check.
TEST_F(Stops, TheToolsProgramsEndWithTheDaemon) {
    const fs::path slow = dir.path() / "slow";
    // The program waits on a child of its own, so the pids noted are the program's and its child's.
    auto child = slow_program(slow, "hold", "");
    const fs::path program = slow / "tool";
    const auto write_program = [&](const StoppedTool& tool, const Holding& holding) {
        std::ofstream(program) << "#!/bin/sh\n" << holding.program(child) << "\nprintf '%s\\n' " << quote(tool.answer) << "\n";
        fs::permissions(program, fs::perms::owner_all);
    };
    std::string emoji_project;
    const std::vector<StoppedTool> tools{
        {"the emoji picker's program", "--emoji-cli", "\xf0\x9f\x9a\x80",
         [&](Host&, Client& c) {
             fs::create_directories(dir.path() / "qzx");
             emoji_project = mg_proto::json::from_value<dom::Project>(
                 c.call(Request::make<K::ProjectAdd>(req::ProjectAdd{(dir.path() / "qzx").string()}))).id;
         },
         [&](Client& c) { c.call(Request::make<K::ProjectAutoEmoji>(req::ProjectRef{emoji_project})); }},
        {"gh", "--gh-cli", "[]",
         [&](Host& h, Client&) {
             // Put in the store, old enough that the daemon's own checks leave it to the request.
             auto repo = make_repo(dir.path(), "forge", {{"README.md", "hello\n"}});
             git(repo, {"remote", "add", "origin", "git@github.com:acme/app.git"});
             const fs::path worktree = dir.path() / "forge.worktrees" / "feature";
             git(repo, {"worktree", "add", "-q", "-b", "feature", worktree.string()});
             auto p = git_project(repo, "forge");
             dom::Workspace w;
             w.id = "forge-ws";
             w.projectId = p.id;
             w.branch = "feature";
             w.worktreePath = worktree.string();
             w.lastActivityAt = store::now() - 3 * 86'400'000;
             auto db = host_store(h);
             db.put(store::Table::Projects, p.id, p);
             db.put(store::Table::Workspaces, w.id, w);
         },
         [](Client& c) {
             // Answered only once gh ends; the stop fails it. The request lives as long as its call.
             auto lookup = std::make_shared<Request>(
                 Request::make<K::WorkspacePullRequest>(req::WorkspacePullRequest{"forge-ws", true}));
             auto ask = [](std::shared_ptr<mg_client::Connection> to,
                           std::shared_ptr<Request> r) -> boost::asio::awaitable<void> { co_await to->request_value(*r); };
             boost::asio::co_spawn(c.executor(), ask(c.connection(), lookup), boost::asio::detached);
         }},
        {"the login check", "--claude-cli", "{\"loggedIn\": false}", [](Host&, Client&) {},
         [](Client& c) { c.call(Request::make<K::ClaudeAccountsList>()); }},
    };
    struct Row {
        const Holding* holding;
        const Stop* stop;
    };
    std::vector<Row> rows;
    for (const auto& holding : holdings())
        for (const auto& s : stops()) rows.push_back({&holding, &s});

    for (const auto& tool : tools) {
        // Written before each start: a pick or a login check that starts with the daemon runs the
        // row's program, never the last row's.
        write_program(tool, *rows.front().holding);
        host = std::make_unique<Host>(std::vector<std::string>{tool.option, program.string()});
        client = std::make_unique<Client>(*host, host->token());
        tool.prepare(*host, *client);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(std::string(tool.name) + ", " + rows[i].stop->name + ", the program waiting on " +
                         rows[i].holding->name);
            tool.ask(*client);
            ASSERT_TRUE(testing::eventually([&] { return !pids_in(slow / "pids").empty(); }, std::chrono::seconds(30)))
                << "the program never ran";
            stop(*rows[i].stop, slow / "pids");
            if (i + 1 < rows.size()) restart([&] { write_program(tool, *rows[i + 1].holding); });
        }
        if (HasFailure()) std::cerr << tool.name << ": daemon log:\n" << host->process().err();
        client.reset();
        host.reset();
    }
    std::cout << "slowest end of a program after the daemon's: "
              << std::chrono::duration_cast<std::chrono::milliseconds>(slowest).count() << " ms\n";
}

} // namespace
} // namespace mgd::workspaces_testing
