// Pre-run checks through the real shell: verdicts, failure texts, the time limit that kills the
// whole process group, the variables and folder a check gets, and trials on a copied state.
#include "host.hpp"
#include "../acp/agent.hpp"

#include <signal.h>

#include <fstream>

#include "mgd/schedule_checks/checks.hpp"
#include "mgd/schedules/operations.hpp"
#include "mgd/tests/support/temp_dir.hpp"

namespace mgd::schedules_testing {
namespace {

namespace sch = mg_proto::schedule;
namespace checks = mgd::schedule_checks;

using mgd::testing::slurp;

// Runs check commands by calling the schedule_checks functions directly, without requests to a
// daemon. The fixture's settings() wraps a command in otherwise fixed schedule settings, and
// check() runs it with a state folder under the test's own directory. A report then goes through
// checks::outcome for the verdict and checks::failure_text for the message. A check that cannot be
// started at all throws instead of giving a report, so those tests catch the exception and compare
// its text.
class Checks : public InProcess {
protected:
    // The name, project and target stay fixed because the variables test expects them in the
    // command's output.
    sch::ScheduleSettings settings(std::string command, std::uint32_t timeout = 20) {
        sch::ScheduleSettings s;
        s.name = "Nightly";
        s.projectId = project.id;
        s.agentId = "scripted";
        s.target = sch::NewWorktreeTarget{};
        s.frequency = sch::EveryFrequency{10, std::nullopt};
        s.keepRuns = 1;
        s.check = sch::ScheduleCheck{std::move(command), timeout};
        return s;
    }
    sch::ScheduleCheckReport check(const std::string& command, std::uint32_t timeout = 20,
                                   std::optional<std::string> id = std::nullopt) {
        // Does nothing when the folder exists, so one test can run several checks.
        fs::create_directories(dir / "state");
        return run(checks::run(*app, std::move(id), settings(command, timeout), dir / "state"));
    }
};

// The exit code decides first: non-zero has failed. With exit 0 the output decides: blank text
// such as "\n  \n" means skip, anything else means run.
TEST_F(Checks, VerdictsFollowExitAndOutput) {
    struct Case {
        const char* command;
        std::size_t outcome; // index in ScheduleCheckOutcome: skipped, ran, failed
    } cases[] = {{"printf '\\n  \\n'", 0}, {"echo new commits", 1}, {"exit 3", 2}};
    for (const auto& c : cases) {
        auto report = check(c.command);
        EXPECT_EQ(checks::outcome(report).index(), c.outcome) << c.command;
    }
    // std::get throws when the outcome is another one, which fails the test. The blanks around "
    // word \n" are trimmed before it joins the message.
    auto failed = std::get<sch::CheckFailed>(checks::outcome(check("printf ' word \\n' >&2; exit 1")));
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(checks::failure_text(failed.exitCode, failed.timedOut, failed.stderr_), "the check exited with 1: word");
    // Without error output the message ends after the code, with no colon.
    EXPECT_EQ(checks::failure_text(1, false, ""), "the check exited with 1");
}

TEST_F(Checks, KilledBySignalHasNoExitCode) {
    // The $$ is the shell's own process id, so the shell itself dies rather than a child of it.
    auto report = check("kill -9 $$");
    EXPECT_FALSE(report.exitCode);
    EXPECT_FALSE(report.timedOut);
    auto failed = std::get<sch::CheckFailed>(checks::outcome(report));
    EXPECT_EQ(checks::failure_text(failed.exitCode, failed.timedOut, failed.stderr_),
              "the check was killed by a signal");
}

TEST_F(Checks, TimeoutKillsTheWholeGroupAndDropsOutput) {
    auto pid_file = dir / "child.pid";
    // The shell exits at once, but a background child holds its output open.
    auto report = check("echo early; sleep 60 & echo $! > '" + pid_file.string() + "'", 1);
    // The time limit of one second covers the open output as well, not just the shell's life. What
    // was printed before the limit, "early", is dropped.
    EXPECT_TRUE(report.timedOut);
    EXPECT_FALSE(report.exitCode);
    EXPECT_EQ(report.stdout_, "");
    EXPECT_EQ(report.stderr_, "");
    auto child = static_cast<pid_t>(std::stol(slurp(pid_file)));
    // Polled, because the killed child may take a moment to disappear.
    EXPECT_TRUE(testing::eventually([&] { return testing::process_gone(child); }));

    // Here the command itself is still running in the foreground when the limit comes.
    auto failed = std::get<sch::CheckFailed>(checks::outcome(check("sleep 30", 1)));
    EXPECT_EQ(checks::failure_text(failed.exitCode, failed.timedOut, failed.stderr_), "the check timed out");
}

TEST_F(Checks, FailedOutcomeKeepsTheLastTwentyLines) {
    auto failed = std::get<sch::CheckFailed>(
        checks::outcome(check("for i in $(seq 1 25); do echo line$i >&2; done; exit 2")));
    std::string expected;
    // Of 25 lines the first five go: line6 to line25 remain, joined without a newline at the end.
    for (int i = 6; i <= 25; ++i)
        expected += (i > 6 ? "\n" : "") + std::string("line") + std::to_string(i);
    EXPECT_EQ(failed.stderr_, expected);
}

TEST_F(Checks, VariablesAndFolder) {
    // The form ${NAME-unset} prints "unset" only for a variable that does not exist, so an empty
    // one would be told apart. A new-worktree target has no workspace yet.
    auto report = check("pwd; echo \"$MG_SCHEDULE_NAME|$MG_SCHEDULE_STATE|$MG_SCHEDULE_ID|${MG_SESSION_ID-unset}|"
                        "${MG_WORKSPACE_ID-unset}|$MG_DATA\"",
                        20, "s-1");
    auto expected = fs::canonical(project.repoPath).string() + "\nNightly|" + (dir / "state").string() + "|s-1|unset|unset|" +
                    (dir / "data").string() + "\n";
    EXPECT_EQ(report.stdout_, expected);

    put_workspace("w1", "fix-login");
    auto in_workspace = settings("echo $MG_WORKSPACE_ID");
    in_workspace.target = sch::WorkspaceTarget{"w1"};
    EXPECT_EQ(run(checks::run(*app, std::nullopt, in_workspace, dir / "state")).stdout_, "w1\n");

    in_workspace.target = sch::WorkspaceTarget{"gone"};
    try {
        run(checks::run(*app, std::nullopt, in_workspace, dir / "state"));
        // Reached only if nothing was thrown; without it the test would pass when the check ran.
        ADD_FAILURE() << "a missing workspace ran";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "no workspaces with id gone");
    }
}

TEST_F(Checks, WithoutShellVariableUsesBinSh) {
    // The null value removes the variable, and $0 then tells which shell was started instead.
    testing::ScopedEnv no_shell("SHELL", nullptr);
    EXPECT_EQ(check("echo $0").stdout_, "/bin/sh\n");
}

// Unlike a command that exits with an error, this gives no CheckFailed outcome: the start error
// itself reaches the caller.
TEST_F(Checks, AShellThatCannotStartIsAnError) {
    testing::ScopedEnv bad("SHELL", "/nonexistent/shell");
    try {
        check("true");
        ADD_FAILURE() << "the check ran";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "No such file or directory");
    }
}

TEST(CheckTexts, PromptSectionFencesAndCuts) {
    EXPECT_EQ(checks::prompt_section("one line\n\n"), "Check output:\n```\none line\n```");
    // The fence has to be longer than the backticks inside, or the output would close it early:
    // three inside need four outside.
    EXPECT_EQ(checks::prompt_section("a ``` b"), "Check output:\n````\na ``` b\n````");
    // 65535 ASCII bytes, then a two-byte character across the limit.
    std::string big(65535, 'x');
    big += "\xc3\xa9";
    big += std::string(5000, 'y');
    auto section = checks::prompt_section(big);
    // The limit is 65536 bytes. The two-byte character would end at 65537, so it is dropped whole
    // and 65535 bytes remain, which keeps the text valid UTF-8.
    EXPECT_EQ(section, "Check output:\n```\n" + std::string(65535, 'x') + "\n```\n(cut to its first 64 KB)");
}

TEST_F(Checks, TrialSeesTheStateButLeavesItAlone) {
    sch::Schedule s;
    s.id = "s-1";
    s.settings = settings("cat \"$MG_SCHEDULE_STATE/cursor\"; echo moved > \"$MG_SCHEDULE_STATE/cursor\"");
    // The trial looks the id up in the store, so the schedule must be stored first.
    app->store.put(Table::Schedules, s.id, s);
    auto real = app->paths.schedule_state(s.id);
    fs::create_directories(real);
    std::ofstream(real / "cursor") << "42\n";

    // The command prints the cursor and then overwrites it. Output of 42 shows that the state was
    // visible, and 42 still in the real file shows that the write went to the copy.
    auto report = run(checks::test(*app, std::string("s-1"), s.settings));
    EXPECT_EQ(report.stdout_, "42\n");
    EXPECT_EQ(slurp(real / "cursor"), "42\n");

    // A schedule not yet created starts from nothing.
    auto fresh = run(checks::test(*app, std::nullopt, settings("ls -A \"$MG_SCHEDULE_STATE\"; echo ${MG_SCHEDULE_ID-none}")));
    // The listing prints nothing, so the folder is empty, and without an id the variable is not
    // set.
    EXPECT_EQ(fresh.stdout_, "none\n");

    // An unknown id is looked up, never used as a path.
    try {
        run(checks::test(*app, std::string("../../etc"), s.settings));
        ADD_FAILURE() << "an unknown schedule was tried";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "no schedules with id ../../etc");
    }
}

} // namespace
} // namespace mgd::schedules_testing
