/*
 * Checks how PATH is read from a login shell, how that shell is chosen, and which variables are
 * removed from or handed to started processes. Small scripts in a temporary directory play the
 * shell, and ScopedEnv sets the variables each test depends on.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <signal.h>
#include <sys/stat.h>

#include "mgd/os/env.hpp"
#include "mgd/tests/support/temp_dir.hpp"

namespace {

using mgd::testing::ScopedEnv;
using mgd::testing::TempDir;
using namespace std::chrono_literals;

// A stand-in login shell: a script that behaves as `body` says, then runs the command it gets.
std::string fake_shell(const TempDir& dir, const std::string& name, const std::string& body) {
    auto p = dir / name;
    // The temporary stream closes at the end of this statement; Linux refuses to execute a file
    // that is still open for writing.
    std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
    ::chmod(p.c_str(), 0755);
    return p.string();
}

TEST(LoginShell, ReadsBetweenTheMarkers) {
    TempDir dir;
    ScopedEnv path("PATH", "/opt/tools/bin:/usr/bin:/bin");
    struct Case {
        std::string body;
        std::string expected;
    };
    // The command arrives as the script's fourth argument, so shift 3 brings it to $1. Text
    // printed before or after the markers is ignored, and an empty value between them is a valid
    // answer, not a failure.
    const Case cases[] = {
        {R"(shift 3; eval "$1")", "/opt/tools/bin:/usr/bin:/bin"},
        {R"(echo "welcome to the profile"; shift 3; eval "$1"; echo trailing)", "/opt/tools/bin:/usr/bin:/bin"},
        {R"(printf '__MG_PATH_START__%s__MG_PATH_END__' "")", ""},
    };
    int i = 0;
    for (const auto& c : cases)
        EXPECT_EQ(mgd::os::environment::login_shell_path(fake_shell(dir, "sh" + std::to_string(i++), c.body), 5s),
                  c.expected);
}

TEST(LoginShell, Failures) {
    TempDir dir;
    try {
        mgd::os::environment::login_shell_path(fake_shell(dir, "quiet", "exit 0"), 5s);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "shell exited without printing PATH");
    }
    EXPECT_THROW(mgd::os::environment::login_shell_path((dir / "missing").string(), 5s), std::system_error);
    // A hanging shell is abandoned at the limit and killed.
    auto pidfile = dir / "pid";
    // exec replaces the shell but keeps its process id, so the number in the file is that of the
    // sleeping process.
    auto hang = fake_shell(dir, "hang", "echo $$ > " + pidfile.string() + "; exec sleep 30");
    EXPECT_THROW(mgd::os::environment::login_shell_path(hang, 300ms), mgd::os::environment::LookupTimedOut);
    int pid = 0;
    std::ifstream(pidfile) >> pid;
    ASSERT_GT(pid, 0);
    // Signal 0 only asks whether the process exists. An unreaped child would still answer, so
    // failure here means it was both killed and waited for.
    EXPECT_NE(::kill(pid, 0), 0);
}

TEST(Environment, ShellChoiceAndRemovedVariables) {
    {
        ScopedEnv shell("SHELL", nullptr);
        EXPECT_EQ(mgd::os::environment::chosen_shell(), "/bin/sh");
    }
    {
        ScopedEnv shell("SHELL", "/bin/zsh");
        EXPECT_EQ(mgd::os::environment::chosen_shell(), "/bin/zsh");
    }
    // Adding or removing a name in that list means changing this count too.
    ASSERT_EQ(mgd::os::environment::inherited_variables().size(), 16u);
    ScopedEnv a("MG_SESSION_ID", "s"), b("CLAUDECODE", "1"), c("AI_AGENT", "x"), keep("MG_KEEP_ME", "1");
    mgd::os::environment::remove_inherited_variables();
    EXPECT_EQ(std::getenv("MG_SESSION_ID"), nullptr);
    EXPECT_EQ(std::getenv("CLAUDECODE"), nullptr);
    EXPECT_EQ(std::getenv("AI_AGENT"), nullptr);
    EXPECT_NE(std::getenv("MG_KEEP_ME"), nullptr);
}

TEST(Environment, VariablesOfStartedProcesses) {
    ScopedEnv path("PATH", "/usr/bin:/bin");
    auto exe = mgd::os::environment::executable_dir();
    auto two = mgd::os::environment::mg_variables("/data", std::nullopt, std::nullopt);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0], (std::pair<std::string, std::string>{"MG_DATA", "/data"}));
    // The program's own directory goes in front, so its tools are found before others of the same
    // name.
    EXPECT_EQ(two[1], (std::pair<std::string, std::string>{"PATH", exe.string() + ":/usr/bin:/bin"}));
    auto four = mgd::os::environment::mg_variables("/data", "w1", "s1");
    ASSERT_EQ(four.size(), 4u);
    EXPECT_EQ(four[2].first, "MG_WORKSPACE_ID");
    EXPECT_EQ(four[3], (std::pair<std::string, std::string>{"MG_SESSION_ID", "s1"}));
    // Shadows the PATH set above. With an empty value the separating colon is still written.
    ScopedEnv empty("PATH", "");
    EXPECT_EQ(mgd::os::environment::mg_variables("/d", std::nullopt, std::nullopt)[1].second, exe.string() + ":");
}

} // namespace
