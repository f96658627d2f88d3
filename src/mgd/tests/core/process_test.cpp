// Every child the daemon starts: what it inherits of the daemon's descriptors and environment.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "mgd/os/process.hpp"
#include "mgd/os/unique_fd.hpp"
#include "mgd/tests/support/temp_dir.hpp"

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

} // namespace
