// Chat titles: the provisional first line at once, then the claude tool's summary. A small script
// stands in for the claude tool: it records its arguments and standard input and answers as the
// test tells it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>

#include "fixture.hpp"
#include "mgd/agents/titles.hpp"

namespace mgd::chats_testing {
namespace {

namespace titles = mgd::agents::titles;

// The stand-in: answers with `body` (shell), after saving its arguments and input beside it.
std::filesystem::path tool(const testing::TempDir& dir, const std::string& body) {
    // The name is fixed, so a second call with the same directory replaces the earlier script.
    auto path = dir / "claude";
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before it is made executable and run. Arguments are saved one per line, which means one
    // containing a line break would read back as two.
    std::ofstream(path) << "#!/bin/sh\n"
                        << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << (dir / "args").string() << "\"\n"
                        << "cat > \"" << (dir / "input").string() << "\"\n"
                        << body << "\n";
    ::chmod(path.c_str(), 0755);
    return path;
}

TEST(Titles, TheProvisionalTitleIsTheFirstLineCutTo60Characters) {
    // Longer than the limit in one-byte characters, so the cut must leave exactly 60 of them.
    const std::string hundred(100, 'x');
    std::string wide;
    for (int i = 0; i < 70; ++i)
        wide += "\xC3\xA9"; // two bytes each
    struct Case {
        std::string text, title;
    };
    // The first case ends its line at a carriage return, which must not stay in the title. The
    // wide case has 70 characters in 140 bytes and keeps 60 of them, which is 120 bytes, so the
    // cut counts characters and not bytes. The last one skips an empty line and a line of spaces
    // before it finds its title.
    const Case cases[] = {
        {"Fix the bug\r\nin auth", "Fix the bug"},
        {"one line", "one line"},
        {hundred, std::string(60, 'x')},
        {wide, wide.substr(0, 120)},
        {"\n  \nsecond line first", "second line first"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(titles::provisional(c.text), c.title) << c.text;
}

class Summary : public ::testing::Test {
protected:
    // Runs the summary on the pool and blocks the test's thread until it ends. get() rethrows what
    // the coroutine threw, which is how failure() receives the message.
    std::string run(const std::string& body, std::chrono::milliseconds limit = titles::summary_limit) {
        // The pair is a variable for the tool's environment; the first test has the script echo it
        // to a file to prove it arrives.
        titles::Summarizer s{tool(dir, body), std::pair<std::string, std::string>{"CLAUDE_CONFIG_DIR", "/tmp/acct"}};
        auto f = boost::asio::co_spawn(boost::asio::make_strand(pool), titles::summarize(s, prompt, limit),
                                        boost::asio::use_future);
        return f.get();
    }
    // Returns the message of the expected exception. If a title comes back instead, the test is
    // marked failed and the result is an empty string.
    std::string failure(const std::string& body, std::chrono::milliseconds limit = titles::summary_limit) {
        try {
            auto title = run(body, limit);
            ADD_FAILURE() << "titled " << title;
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    }
    testing::TempDir dir;
    // Destroyed before dir, and its destructor joins the threads, so no pool thread is still
    // running when the directory goes.
    boost::asio::thread_pool pool{2};
    // 500 characters more than the tool should be given, so the cut shows in the saved input.
    std::string prompt = std::string(2500, 'p');
};

TEST_F(Summary, TheToolGetsItsArgumentsAndTheFirst2000CharactersAndItsTitleIsTrimmed) {
    // The title is printed with blank lines and spaces around it. The variable goes to a file of
    // its own, because on standard output it would become part of the answer.
    EXPECT_EQ(run("printf '\\n  Fix login bug  \\n\\n'; echo \"$CLAUDE_CONFIG_DIR\" > \"" + (dir / "env").string() +
                  "\""),
              "Fix login bug");
    std::vector<std::string> args;
    std::ifstream in(dir / "args");
    for (std::string line; std::getline(in, line);)
        args.push_back(line);
    auto expected = titles::summary_arguments();
    EXPECT_EQ(args, expected);
    // Guards the index below, and fails when an argument is added or dropped, which the comparison
    // above cannot notice as both sides would change together.
    ASSERT_EQ(expected.size(), 11u);
    EXPECT_EQ(expected[2], "haiku");
    EXPECT_EQ(testing::slurp(dir / "input"), std::string(2000, 'p'));
    EXPECT_EQ(testing::slurp(dir / "env"), "/tmp/acct\n");
}

TEST_F(Summary, FailuresSayWhy) {
    // The tool's standard error, trimmed, becomes the reason after the exit status.
    EXPECT_EQ(failure("echo ' no account ' >&2; exit 3"), "claude exited with status 3: no account");
    // Exit status 0 is not enough: output that is blank once trimmed counts as no title.
    EXPECT_EQ(failure("printf '  \\n'"), "claude returned no title");
    // The script would sleep for 30 seconds, so the 300 ms limit has to end the wait.
    auto hung = failure("sleep 30", std::chrono::milliseconds(300));
    EXPECT_NE(hung.find("gave no title within"), std::string::npos) << hung;
}

// The stand-in for the whole daemon: MG_CLAUDE_CLI names it before the daemon starts.
struct ToolOnPath {
    // path is built from dir, so dir must stay declared first.
    explicit ToolOnPath(const std::string& body) : path(tool(dir, body)) {
        ::setenv("MG_CLAUDE_CLI", path.c_str(), 1);
    }
    testing::TempDir dir;
    std::filesystem::path path;
};

// The script text is a template argument, so each fixture type has its script before any base is
// constructed. ToolOnPath must stay the first base: it sets the variable before Timed is
// constructed.
template <const char* Body>
class TitledChats : public ToolOnPath, public Timed {
protected:
    // The body runs after both bases are built, so the variable is set only while Timed is
    // constructed and does not leak into later tests of this process.
    TitledChats() : ToolOnPath(Body) { ::unsetenv("MG_CLAUDE_CLI"); }
    // A Claude Code chat whose agent is the scripted one.
    dom::AgentSession claude_chat() {
        agent(R"({"turns": [[{"text": "on it"}]]})", "claude");
        return create("claude");
    }
};

// Named arrays, since a string literal cannot be a template argument.
constexpr char answers[] = "echo 'Login bug fix'";
constexpr char fails[] = "echo broken >&2; exit 1";

using Answering = TitledChats<answers>;
using Failing = TitledChats<fails>;

TEST_F(Answering, TheFirstPromptGivesTheProvisionalTitleThenTheSummary) {
    auto chat = claude_chat();
    EXPECT_EQ(chat.title, "New chat");
    prompt(chat.id, "Fix the login bug in auth.py\nIt fails on empty passwords.");
    std::vector<std::string> seen;
    // Rebuilds the list from all the chat's records on each check and folds repeats, so titles A,
    // A, B give A, B. Clearing first keeps an earlier check from adding its titles twice.
    follow([&] {
        seen.clear();
        for (const auto& r : records[chat.id])
            if (seen.empty() || seen.back() != r.title)
                seen.push_back(r.title);
        return !seen.empty() && seen.back() == "Login bug fix";
    });
    // The loop ended with the summary last, so finding the provisional title here also proves that
    // it came before.
    EXPECT_NE(std::find(seen.begin(), seen.end(), "Fix the login bug in auth.py"), seen.end());
    EXPECT_EQ(testing::slurp(dir / "input"), "Fix the login bug in auth.py\nIt fails on empty passwords.");
    // Titled once: a later prompt starts nothing.
    std::filesystem::remove(dir / "input");
    prompt(chat.id, "and another thing");
    // Waits for the second turn to end before looking for traces of the tool, which would have
    // written input anew.
    EXPECT_TRUE(testing::eventually([&] { return ended(journal(client, chat.id)) >= 2; }));
    EXPECT_EQ(stored(chat.id).title, "Login bug fix");
    EXPECT_FALSE(std::filesystem::exists(dir / "input"));
}

TEST_F(Failing, AFailingSummaryLeavesTheProvisionalTitle) {
    auto chat = claude_chat();
    prompt(chat.id, "Fix the login bug");
    // A failed summary leaves the title as it was, so the daemon's log line is the only sign to
    // wait for.
    ASSERT_TRUE(testing::eventually([&] {
        return host.process().err().find("chat title summary failed") != std::string::npos;
    }));
    EXPECT_NE(host.process().err().find("claude exited with status 1: broken"), std::string::npos);
    EXPECT_EQ(stored(chat.id).title, "Fix the login bug");
}

} // namespace
} // namespace mgd::chats_testing
