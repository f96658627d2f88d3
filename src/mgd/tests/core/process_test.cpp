// Every child the daemon starts: what it inherits of the daemon's descriptors and environment.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "mgd/os/process.hpp"
#include "mgd/os/process_output.hpp"
#include "mgd/os/unique_fd.hpp"
#include "mgd/tests/support/temp_dir.hpp"
#include "../acp/agent.hpp"

namespace {

using mgd::testing::ScopedEnv;

// The descriptors a child shell holds, one per line.
std::string descriptors_of_child() {
    // Listed by a child of the shell, which holds descriptors of its own; `true` keeps the shell
    // from running ls in its own place.
    auto out = mgd::os::process::capture({"sh", "-c", "ls /proc/$$/fd; true"});
    return out.value_or("<not started>");
}

TEST(ChildProcess, HoldsOnlyTheStandardDescriptors) {
    // As a library opens them: without close-on-exec.
    mgd::os::UniqueFd plain(::open("/dev/null", O_RDONLY));
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    mgd::os::UniqueFd read_end(pipe_fds[0]), write_end(pipe_fds[1]);
    ASSERT_TRUE(plain);
    EXPECT_EQ(descriptors_of_child(), "0\n1\n2\n");
}

TEST(ChildProcess, GetsNoSecretOfTheDaemon) {
    ScopedEnv token("MG_OPEN_PAIRING_TOKEN", "open-sesame");
    ScopedEnv key("MG_DEVICE_KEY", "device-secret");
    ScopedEnv other("MG_RELAY_SECRET", "relay-secret");
    ScopedEnv plain("MG_PLAIN_SETTING", "kept");
    auto env = mgd::os::process::capture({"env"}).value_or("");
    EXPECT_EQ(env.find("open-sesame"), std::string::npos);
    EXPECT_EQ(env.find("device-secret"), std::string::npos);
    EXPECT_EQ(env.find("relay-secret"), std::string::npos);
    EXPECT_NE(env.find("MG_PLAIN_SETTING=kept"), std::string::npos);
}

TEST(ChildProcess, StartsInAFolderWithItsOwnGroupWhenAsked) {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    mgd::os::UniqueFd read_end(fds[0]), write_end(fds[1]);
    mgd::os::process::Launch launch;
    launch.program = "sh";
    launch.argv = {"sh", "-c", "pwd; ps -o pgid= -p $$"};
    launch.cwd = "/tmp";
    launch.out = write_end.get();
    launch.own_group = true;
    pid_t pid = mgd::os::process::start(launch);
    write_end.close();
    std::string out;
    char buf[256];
    for (ssize_t n; (n = ::read(read_end.get(), buf, sizeof buf)) > 0;)
        out.append(buf, static_cast<std::size_t>(n));
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_EQ(out.substr(0, out.find('\n')), "/tmp");
    EXPECT_EQ(std::stoi(out.substr(out.find('\n') + 1)), pid);
}

TEST(ChildProcess, AProgramThatIsMissingIsNamed) {
    mgd::os::process::Launch launch;
    launch.program = "/nonexistent/tool";
    launch.argv = {"tool"};
    try {
        mgd::os::process::start(launch);
        ADD_FAILURE() << "started";
    } catch (const std::system_error& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/tool"), std::string::npos) << e.what();
    }
}

// A program's session on a list of the tools': whatever its children do inside it (a group of
// their own, the output held after the program ended, the output closed), a stop of the list
// ends them, and an ended session leaves the list.

// `then` after a background child whose pid it prints first; the child moves to a group of its
// own and sleeps, its output left as `child_output` says.
mgd::os::process::Launch tool_with_child(const std::string& child_output, const std::string& then) {
    mgd::os::process::Launch launch;
    launch.program = "sh";
    launch.argv = {"sh", "-c",
                   "perl -e 'setpgrp(0, 0); exec @ARGV or die' sleep 600 " + child_output + " & echo $!; " + then};
    return launch;
}

pid_t printed_pid(const std::string& out) { return static_cast<pid_t>(std::stol(out)); }

TEST(ToolSessions, AStopEndsAChildInAGroupOfItsOwnThatHoldsAnEndedProgramsOutput) {
    mgd::os::process::SessionList list;
    auto run = std::async(std::launch::async, [&] {
        return mgd::os::process::run_limited(tool_with_child("", "exit 0"), std::chrono::minutes(10), &list);
    });
    ASSERT_TRUE(mgd::testing::eventually([&] { return list.size() == 1; }));
    // The program ends at once; its child holds the output the run reads.
    EXPECT_EQ(run.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    list.stop_all(std::chrono::seconds(3));
    ASSERT_EQ(run.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the stop did not end the run";
    auto output = run.get();
    EXPECT_FALSE(output.timed_out);
    EXPECT_TRUE(mgd::testing::process_gone(printed_pid(output.out)));
    EXPECT_EQ(list.size(), 0u);
}

TEST(ToolSessions, AChildThatClosedTheOutputStaysListedUntilItEndsOrTheStop) {
    mgd::os::process::SessionList list;
    const std::string closed = "</dev/null >/dev/null 2>&1";
    auto first = mgd::os::process::run_captured(tool_with_child(closed, "exit 3").argv, &list);
    EXPECT_EQ(WEXITSTATUS(first.status), 3);
    const pid_t child = printed_pid(first.out);
    EXPECT_FALSE(mgd::testing::process_gone(child));
    EXPECT_EQ(list.size(), 1u);
    // Ended by someone else: the session is empty and the list lets its leader go.
    ::kill(child, SIGKILL);
    EXPECT_TRUE(mgd::testing::eventually([&] { return list.size() == 0; }));

    auto second = mgd::os::process::run_limited(tool_with_child(closed, "exit 0"), std::chrono::minutes(1), &list);
    EXPECT_FALSE(second.timed_out);
    const pid_t lingering = printed_pid(second.out);
    EXPECT_EQ(list.size(), 1u);
    list.stop_all(std::chrono::seconds(3));
    EXPECT_TRUE(mgd::testing::process_gone(lingering));
    EXPECT_EQ(list.size(), 0u);
}

TEST(ToolSessions, ATimedOutProgramTakesItsChildInAGroupOfItsOwn) {
    mgd::os::process::SessionList list;
    auto output = mgd::os::process::run_limited(tool_with_child("", "sleep 600"), std::chrono::milliseconds(500), &list);
    EXPECT_TRUE(output.timed_out);
    EXPECT_TRUE(mgd::testing::eventually([&] { return mgd::testing::process_gone(printed_pid(output.out)); }));
    EXPECT_TRUE(mgd::testing::eventually([&] { return list.size() == 0; }));
}

} // namespace

namespace {

// Once a list's stop began no program starts on it: one started then would be ended at whatever
// moment its signal met it, a git among them as it takes a lock of its repository's.
TEST(ToolSessions, NoProgramStartsOnAListOnceItsStopBegan) {
    mgd::testing::TempDir dir;
    const auto made = dir.path() / "made";
    mgd::os::process::SessionList list;
    list.stop_all(std::chrono::seconds(3));
    ASSERT_TRUE(list.stopping());
    EXPECT_THROW(mgd::os::process::run_captured({"touch", made.string()}, &list), mgd::os::process::Stopping);
    mgd::os::process::Launch launch;
    launch.program = "touch";
    launch.argv = {"touch", made.string()};
    EXPECT_THROW(mgd::os::process::run_limited(launch, std::chrono::seconds(10), &list), mgd::os::process::Stopping);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(std::filesystem::exists(made)) << "a program started after the stop";
    EXPECT_EQ(list.size(), 0u);
    // Without a list nothing refuses it.
    EXPECT_EQ(mgd::os::process::run_captured({"touch", made.string()}).status, 0);
    EXPECT_TRUE(std::filesystem::exists(made));
}

} // namespace
