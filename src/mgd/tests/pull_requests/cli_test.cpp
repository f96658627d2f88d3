// Running forge tools: real child processes (small scripts) in real folders.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "mgd/pull_requests/cli.hpp"
#include "mgd/tests/support/temp_dir.hpp"
#include "forge_tools.hpp"

namespace mgd::pull_requests {
namespace {

using pr_testing::read_file;
using pr_testing::write_script;

// Turns the exception into its text so that tests can compare whole messages. A run that succeeds
// gives "(no failure)", which then shows up as a plain mismatch.
std::string failure(const std::string& program, const std::filesystem::path& dir, const std::vector<std::string>& args,
                    std::chrono::milliseconds limit = cli_time_limit) {
    try {
        run_cli_blocking(program, dir, args, limit);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no failure)";
}

TEST(ForgeToolRuns, PassArgumentsAsTheyAreInTheFolderWithNoInput) {
    testing::TempDir tmp;
    const auto tool = (tmp / "tool").string();
    // Prints its folder, then each argument on a line of its own, then what it read.
    write_script(tool, "pwd\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\ncat\nprintf 'bad \\377 byte'\n");
    std::filesystem::create_directory(tmp / "work dir");
    // Each odd argument would change if a shell read it: the substitution would create a file, the
    // empty one would vanish, the star would turn into file names and the quote would break the
    // command.
    const std::vector<std::string> args{"pr", "list", "--head", "feat/$(touch pwned)", "a b", "", "*", "'\"; exit 3"};
    // The script's cat ends at once only if its input is empty; otherwise the run would wait until
    // the time limit.
    auto out = run_cli_blocking(tool, tmp / "work dir", args);
    // Octal 377 is the byte 0xFF, which is not valid in UTF-8, so it comes back as U+FFFD.
    EXPECT_EQ(out, (tmp / "work dir").string() +
                       "\n[pr]\n[list]\n[--head]\n[feat/$(touch pwned)]\n[a b]\n[]\n[*]\n['\"; exit 3]\nbad \uFFFD byte");
    EXPECT_FALSE(std::filesystem::exists(tmp / "work dir" / "pwned"));
}

TEST(ForgeToolRuns, FailuresNameTheProgram) {
    testing::TempDir tmp;
    const auto tool = (tmp / "tool").string();
    struct Case {
        std::string body, message;
    };
    // The message takes the trimmed error output. Normal output is left out, so "echo out" leaves
    // nothing after the colon, and death by a signal counts as a failure like a non-zero exit.
    const Case cases[] = {
        {"echo '  not logged in\n' >&2\nexit 1\n", tool + " failed: not logged in"},
        {"echo out\nexit 4\n", tool + " failed: "},
        {"printf 'x\\376\\n' >&2\nkill -TERM $$\n", tool + " failed: x\uFFFD"},
    };
    for (const auto& c : cases) {
        write_script(tool, c.body);
        EXPECT_EQ(failure(tool, tmp.path(), {}), c.message) << c.body;
    }
    EXPECT_EQ(failure((tmp / "absent").string(), tmp.path(), {}),
              "cannot run " + (tmp / "absent").string() + ": No such file or directory");
    EXPECT_EQ(failure("mgd-test-absent-tool", tmp.path(), {}), "cannot run mgd-test-absent-tool: No such file or directory");
    // Written without the execute bit, so the file is found but cannot be started.
    pr_testing::write_file(tmp / "plain", "not a program");
    EXPECT_EQ(failure((tmp / "plain").string(), tmp.path(), {}),
              "cannot run " + (tmp / "plain").string() + ": Permission denied");
}

TEST(ForgeToolRuns, AToolPastItsLimitIsKilledWithWhatItStarted) {
    testing::TempDir tmp;
    const auto tool = (tmp / "tool").string();
    // A child of its own that would outlive the tool, holding the output open.
    write_script(tool, "sleep 600 &\necho $! > '" + (tmp / "child").string() + "'\nwait\n");
    // Killing the tool alone would not be enough: the sleep keeps the output open, and a reader
    // waiting for its end would hang for up to 600 seconds.
    EXPECT_EQ(failure(tool, tmp.path(), {}, std::chrono::milliseconds(300)), tool + " timed out after 300 ms");
    auto child = std::stoi(read_file(tmp / "child"));
    // Killed: gone, or a zombie that its new parent has not reaped yet.
    auto dead = [&] {
        // The state letter follows the name in parentheses: in "42 (sleep) Z 1" the match is at
        // the closing parenthesis and two further on is Z.
        auto stat = read_file("/proc/" + std::to_string(child) + "/stat");
        auto state = stat.find(") ");
        return stat.empty() || (state != std::string::npos && (stat[state + 2] == 'Z' || stat[state + 2] == 'X'));
    };
    bool gone = false;
    // Polls for up to 2000 times 10 ms, about 20 seconds, and stops as soon as the child is dead.
    for (int i = 0; i < 2000 && !(gone = dead()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(gone);
}

} // namespace
} // namespace mgd::pull_requests
