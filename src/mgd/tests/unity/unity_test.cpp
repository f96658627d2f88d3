// The Unity integration against the real daemon and a stand-in `unity` tool (a shell script that
// answers from files the test writes): project detection at start, the monitor's reports of the
// editor through "unityChanged", play mode, opening, and quitting a stand-in editor process.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "../acp/agent.hpp"
#include "../rpc/client.hpp"
#include "mg_proto/domain/project.hpp"
#include "mg_proto/domain/unity.hpp"
#include "mg_proto/domain/workspace.hpp"
#include "mgd/agents/registry/files.hpp"
#include "mgd/tests/support/temp_dir.hpp"
#include "stand_in_unity.hpp"

extern char** environ;

namespace mgd::unity_testing {
namespace {

namespace fs = std::filesystem;
namespace dom = mg_proto::domain;
namespace json = mg_proto::json;
namespace req = mg_proto::messages::requests;
using K = mg_proto::messages::RequestKind;
using Request = mg_proto::messages::Request;
using rpc_testing::Client;
using rpc_testing::Host;
using rpc_testing::TempDir;

// Replaced whole by a rename: the stand-in tool may be reading the file at that moment (the
// monitor's status checks, or the tail of a call the test already saw logged), and a truncated
// file would reach the daemon as empty output.
void write_file(const fs::path& p, const std::string& content, fs::perms mode = fs::perms(0644)) {
    fs::create_directories(p.parent_path());
    agents::registry::write_atomically(p, content);
    fs::permissions(p, mode);
}

using mgd::testing::slurp;

class Process {
public:
    explicit Process(const fs::path& program) {
        std::string path = program.string();
        char* argv[] = {path.data(), nullptr};
        if (posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, environ) != 0)
            throw std::runtime_error("cannot start " + path);
    }
    ~Process() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }
    // Whether it ended (reaped here), waiting up to a few seconds.
    bool ended() {
        for (int i = 0; i < 200; ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return true;
            }
            ::usleep(20000);
        }
        return false;
    }

private:
    pid_t pid_ = -1;
};

class Unity : public ::testing::Test {
protected:
    Unity() {
        write_file(tool(), stand_in_unity, fs::perms(0755));
        write_file(fake() / "mode", "stopped\n");
        write_file(fake() / "open.json", open_succeeds);
        no_editor();
        write_file(repo() / "Game/ProjectSettings/ProjectVersion.txt", "m_EditorVersion: 6000.0.1f1\n");
        host = std::make_unique<Host>(std::vector<std::string>{"--unity-cli", tool().string()},
                                      std::vector<std::string>{"FAKE_UNITY_DIR=" + fake().string()});
        client = std::make_unique<Client>(*host, host->token());
        project = json::from_value<dom::Project>(client->call(Request::make<K::ProjectAdd>(req::ProjectAdd{repo().string()})));
        for (const auto& w : json::from_value<std::vector<dom::Workspace>>(client->call(Request::make<K::WorkspacesList>())))
            if (w.projectId == project.id)
                workspace = w.id;
    }

    fs::path tool() const { return dir.path() / "bin" / "unity"; }
    fs::path fake() const { return dir.path() / "fake"; }
    fs::path repo() const { return dir.path() / "repo"; }
    fs::path unity_folder() const { return repo() / "Game"; }

    void no_editor() { write_file(fake() / "status.json", no_editor_status); }
    void editor(pid_t pid, const std::string& project_path) { write_file(fake() / "status.json", editor_status(pid, project_path)); }
    // The workspace's next "unityChanged" that `until` accepts.
    dom::UnityState changed(const std::function<bool(const dom::UnityState&)>& until) {
        for (int i = 0; i < 500; ++i) {
            auto e = client->next_event();
            if (e.name() != "unityChanged")
                continue;
            auto s = json::from_value<dom::UnityState>(e.data());
            if (s.workspaceId == workspace && until(s))
                return s;
        }
        throw std::runtime_error("no such unityChanged");
    }
    dom::UnityState seen_editor(pid_t pid) {
        return changed([pid](const dom::UnityState& s) { return s.editor && s.editor->pid == static_cast<std::uint32_t>(pid); });
    }
    std::string calls() { return slurp(fake() / "calls"); }
    Request play(dom::UnityPlayMode m) { return Request::make<K::UnitySetPlayMode>(req::UnitySetPlayMode{workspace, m}); }
    Request open() { return Request::make<K::UnityOpen>(req::WorkspaceRef{workspace}); }
    Request quit() { return Request::make<K::UnityQuit>(req::WorkspaceRef{workspace}); }

    TempDir dir;
    std::unique_ptr<Host> host;
    std::unique_ptr<Client> client;
    dom::Project project;
    std::string workspace;
};

TEST_F(Unity, TheMonitorReportsTheEditorAndItsPlayMode) {
    ASSERT_TRUE(project.isUnity);
    ASSERT_EQ(project.unityProject, "Game");
    ASSERT_FALSE(workspace.empty());
    write_file(dir.path() / "editor" / "Unity", editor_ending, fs::perms(0755));
    Process ed(dir.path() / "editor" / "Unity");
    // Written with a trailing separator, the folder is still the workspace's.
    editor(ed.pid(), unity_folder().string() + "/");
    auto s = seen_editor(ed.pid());
    EXPECT_EQ(s.editor->version, "6000.0.1f1");
    EXPECT_EQ(s.editor->state, "idle");
    EXPECT_EQ(s.editor->playMode, dom::UnityPlayMode::Stopped);
    auto listed = json::from_value<std::vector<dom::UnityState>>(client->call(Request::make<K::UnityStatesList>()));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].editor, s.editor);

    EXPECT_EQ(client->failure(open()), "the project is already open in Unity");

    // Stopped to playing: the tool is asked, and the mode it then reports is recorded.
    EXPECT_TRUE(client->call(play(dom::UnityPlayMode::Playing)).is_null());
    EXPECT_NE(calls().find("command editor_play --project-path " + unity_folder().string()), std::string::npos);
    EXPECT_EQ(changed([](const dom::UnityState& st) { return st.editor && st.editor->playMode == dom::UnityPlayMode::Playing; })
                  .editor->playMode,
              dom::UnityPlayMode::Playing);
    // Already there: nothing is run.
    auto before = calls();
    EXPECT_TRUE(client->call(play(dom::UnityPlayMode::Playing)).is_null());
    auto after = calls();
    EXPECT_EQ(after.find("editor_play", before.size()), std::string::npos);
    // Pausing a playing editor toggles; stopping works from any mode.
    EXPECT_TRUE(client->call(play(dom::UnityPlayMode::Paused)).is_null());
    EXPECT_EQ(slurp(fake() / "mode"), "paused\n");
    EXPECT_TRUE(client->call(play(dom::UnityPlayMode::Stopped)).is_null());
    EXPECT_EQ(slurp(fake() / "mode"), "stopped\n");
    changed([](const dom::UnityState& st) { return st.editor && st.editor->playMode == dom::UnityPlayMode::Stopped; });
    EXPECT_EQ(client->failure(play(dom::UnityPlayMode::Paused)), "the Unity editor cannot go from Stopped to Paused");

    // Quit: marked, the editor ends on SIGTERM, and the next poll without it clears the mark.
    EXPECT_TRUE(client->call(quit()).is_null());
    EXPECT_TRUE(ed.ended());
    changed([](const dom::UnityState& st) { return st.quitting; });
    no_editor();
    auto gone = changed([](const dom::UnityState& st) { return !st.editor; });
    EXPECT_FALSE(gone.quitting);
    EXPECT_EQ(client->failure(quit()), "no Unity editor has this workspace's project open");
}

// However the daemon ends while a play-mode change waits on the tool, the tool ends with it, and
// a stop does not wait for the tool to finish on its own.
TEST_F(Unity, AToolARequestWaitsOnEndsWithTheDaemon) {
    write_file(dir.path() / "editor" / "Unity", editor_ending, fs::perms(0755));
    Process ed(dir.path() / "editor" / "Unity");
    editor(ed.pid(), unity_folder().string());
    struct Case {
        std::string name;
        std::function<void()> end;
        int status;
    };
    const std::vector<Case> cases{
        {"SIGTERM", [&] { host->process().signal(SIGTERM); }, 0},
        {"daemonShutdown", [&] { client->call(Request::make<K::DaemonShutdown>()); }, 0},
        {"SIGKILL", [&] { host->process().signal(SIGKILL); }, 128 + SIGKILL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(fake() / "mode", "stopped\n");
        fs::remove(fake() / "held");
        write_file(fake() / "hold", "");
        ASSERT_TRUE(testing::eventually([&] {
            auto listed =
                json::from_value<std::vector<dom::UnityState>>(client->call(Request::make<K::UnityStatesList>()));
            return std::any_of(listed.begin(), listed.end(), [&](const dom::UnityState& st) {
                return st.workspaceId == workspace && st.editor && st.editor->pid == static_cast<std::uint32_t>(ed.pid());
            });
        }));
        // Kept until the answer: the call holds it by reference.
        const Request playing = play(dom::UnityPlayMode::Playing);
        auto pending = boost::asio::co_spawn(client->executor(), client->connection()->request_value(playing),
                                             boost::asio::use_future);
        ASSERT_TRUE(testing::eventually([&] { return fs::exists(fake() / "held"); }, std::chrono::seconds(30)));
        const int tool = std::stoi(slurp(fake() / "held"));
        c.end();
        ASSERT_TRUE(testing::eventually([&] { return !host->process().running(); }, std::chrono::seconds(60)))
            << host->process().err();
        EXPECT_EQ(host->process().wait(), c.status) << host->process().err();
        EXPECT_TRUE(testing::eventually([&] { return testing::process_gone(tool); }));
        // Whatever the outcome, nothing is left waiting for the next case.
        fs::remove(fake() / "hold");
        try {
            pending.get();
        } catch (const std::exception&) {
            // the daemon went before it answered
        }
        client.reset();
        host->restart(SIGKILL);
        client = std::make_unique<Client>(*host, host->token());
    }
}

TEST_F(Unity, AQuitTheEditorDeclinesFailsAndAPidThatIsNoEditorIsNotSignalled) {
    write_file(dir.path() / "editor" / "Unity", editor_declining, fs::perms(0755));
    Process ed(dir.path() / "editor" / "Unity");
    editor(ed.pid(), unity_folder().string());
    seen_editor(ed.pid());
    EXPECT_NE(client->failure(quit()).find("the Unity editor did not quit"), std::string::npos);
    changed([](const dom::UnityState& st) { return st.quitting; });
    EXPECT_FALSE(changed([](const dom::UnityState& st) { return !st.quitting; }).quitting);
    EXPECT_FALSE(ed.ended());

    // The tool reports a pid that some other program holds: quitting does not touch it.
    write_file(dir.path() / "other" / "sleeper", editor_ending, fs::perms(0755));
    Process other(dir.path() / "other" / "sleeper");
    editor(other.pid(), unity_folder().string());
    seen_editor(other.pid());
    EXPECT_TRUE(client->call(quit()).is_null());
    EXPECT_EQ(::kill(other.pid(), 0), 0);
    EXPECT_EQ(::waitpid(other.pid(), nullptr, WNOHANG), 0);
}

TEST_F(Unity, OpeningMarksTheWorkspaceUntilTheToolFails) {
    EXPECT_TRUE(client->call(open()).is_null());
    EXPECT_TRUE(changed([](const dom::UnityState& st) { return st.opening; }).opening);
    // The tool's open ran with the Unity folder.
    for (int i = 0; i < 200 && calls().find("open " + unity_folder().string()) == std::string::npos; ++i)
        ::usleep(20000);
    EXPECT_NE(calls().find("open " + unity_folder().string()), std::string::npos);

    write_file(fake() / "open.json", R"({"success":false,"data":null,"errors":["no editor installed"]})");
    EXPECT_TRUE(client->call(open()).is_null());
    EXPECT_FALSE(changed([](const dom::UnityState& st) { return !st.opening; }).opening);
    EXPECT_NE(host->process().err().find("unity [\"open\", \"" + unity_folder().string() +
                                         "\"] failed: [\"no editor installed\"]"),
              std::string::npos)
        << host->process().err();
}

TEST_F(Unity, StartUpFollowsAUnityProjectThatWentAway) {
    fs::remove_all(unity_folder());
    host->restart(SIGTERM);
    Client again(*host, host->token());
    auto projects = json::from_value<std::vector<dom::Project>>(again.call(Request::make<K::ProjectsList>()));
    ASSERT_EQ(projects.size(), 1u);
    EXPECT_FALSE(projects[0].isUnity);
    EXPECT_EQ(projects[0].unityProject, std::nullopt);
    EXPECT_EQ(again.failure(Request::make<K::UnitySetPlayMode>(req::UnitySetPlayMode{workspace, dom::UnityPlayMode::Playing})),
              "not a Unity project");
}

} // namespace
} // namespace mgd::unity_testing
