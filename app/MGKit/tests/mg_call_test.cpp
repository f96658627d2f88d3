// Recognising the agents' `mg` calls and summarising them against the host model's tables.
#include <gtest/gtest.h>

#include "MGKit/Chat/MGCall.hpp"
#include "MGKit/Chat/MGCallSummary.hpp"
#include "MGKit/Model/HostModel.hpp"

namespace mgkit {
namespace { namespace MG_UNITY_ID {

using Words = std::vector<std::vector<std::string>>;
using Options = std::map<std::string, std::string>;
namespace ev = mg_proto::messages::events;
namespace json = mg_proto::json;
using Event = mg_proto::messages::Event;

// Builds the tool entry an agent's shell call leaves behind. The command goes under "command" in
// the raw input, which is where mgCall looks for it, and output is attached only when there is
// some, so a call without output has no contents at all.
ToolCallEntry bash(const std::string& command, std::string status = "completed", std::string output = "") {
    auto c = ToolCallEntry::running("t1", "Run", "execute");
    c.toolName = "Bash";
    c.status = std::move(status);
    c.rawInput = JSONValue{{"command", JSONValue(command)}};
    if (!output.empty()) c.contents.push_back(toolcontent::Text{std::move(output)});
    return c;
}

TEST(ShellCommandLine, SplitsLikeAShell) {
    struct Case {
        const char* line;
        Words words;
    };
    // Each inner list is one command. Operators and line ends separate commands, redirections
    // vanish together with their targets, and empty commands between separators are dropped. A
    // heredoc body is skipped up to its end word, which may be indented with tabs after <<-.
    // Quotes and $( ) keep separators inside one word, '' still counts as an empty word, and a
    // backslash before a line end joins the lines.
    const Case cases[] = {
        {"cd /repo && mg project list --json", {{"cd", "/repo"}, {"mg", "project", "list", "--json"}}},
        {"mg project list 2>&1 | head", {{"mg", "project", "list"}, {"head"}}},
        {"mg inbox send <<'EOF'\nhello; a | b\nEOF\necho after", {{"mg", "inbox", "send"}, {"echo", "after"}}},
        {"mg inbox send <<-\"END\"\nbody\n\t\tEND\nls", {{"mg", "inbox", "send"}, {"ls"}}},
        {"mg chat send --text 'a; b'", {{"mg", "chat", "send", "--text", "a; b"}}},
        {"echo $(mg project list; ls)", {{"echo", "$(mg project list; ls)"}}},
        {"echo \"a \\\"b\\\" \\x\" '' x\\ y", {{"echo", "a \"b\" \\x", "", "x y"}}},
        {"a \\\nb;; ; c > out.txt < in", {{"a", "b"}, {"c"}}},
        {"cat <<< word x", {{"cat", "x"}}},
        {"mg one\r\nmg two", {{"mg", "one"}, {"mg", "two"}}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ShellCommandLine::commands(c.line), c.words) << c.line;
}

TEST(MGCommand, ParsesSubcommandsArgumentsAndOptions) {
    struct Case {
        const char* line;
        std::optional<MGCommand> command;
    };
    // Leading assignments, a plain env and a folder before mg are seen through, while sudo and env
    // with flags are not. An option takes the next word as its value, but --json does not, so "mg
    // --json project list" keeps its subcommand. A missing value is empty, the last of repeated
    // options wins, and "-v" stays an argument. The command need not come first in the line, yet
    // it must be a command itself and not a word given to echo.
    const Case cases[] = {
        {"cd /repo && mg project list --json", MGCommand{{"project", "list"}, {}, Options{{"json", ""}}}},
        {"FOO=1 env /opt/tools/mg inbox send 'hi there'", MGCommand{{"inbox"}, {"send", "hi there"}, {}}},
        {"mg chat send --session abc --text=hello", MGCommand{{"chat", "send"}, {}, Options{{"session", "abc"}, {"text", "hello"}}}},
        {"mg --json project list", MGCommand{{"project", "list"}, {}, Options{{"json", ""}}}},
        {"mg workspace open --path", MGCommand{{"workspace", "open"}, {}, Options{{"path", ""}}}},
        {"mg chat send x --text a --text b -v", MGCommand{{"chat", "send"}, {"x", "-v"}, Options{{"text", "b"}}}},
        {"mg", MGCommand{}},
        {"sudo mg project list", std::nullopt},
        {"env -i mg project list", std::nullopt},
        {"echo mg project list", std::nullopt},
        {"echo $(mg project list)", std::nullopt},
        {"ls; mg status", MGCommand{{"status"}, {}, {}}},
    };
    for (const auto& c : cases) EXPECT_EQ(MGCommand::parse(c.line), c.command) << c.line;
    // The name joins the subcommand words with a space. A bare "mg" is still a command, with an
    // empty name, and differs from a line that holds no mg call.
    EXPECT_EQ(MGCommand::parse("mg project list")->name(), "project list");
    EXPECT_EQ(MGCommand::parse("mg")->name(), "");
}

TEST(MGCall, RecognisesShellAndSkillCalls) {
    auto skill = [](JSONValue input) {
        auto c = ToolCallEntry::running("s", "Skill", "other");
        c.toolName = "Skill";
        c.rawInput = std::move(input);
        return c;
    };
    EXPECT_EQ(mgCall(skill(JSONValue{{"skill", "mossygecko"}})), MGCall{MGSkill{}});
    // A prefix before the colon is ignored and the part after it must match, so "mossygecko:other"
    // is a different skill.
    EXPECT_EQ(mgCall(skill(JSONValue{{"skill", "x:mossygecko"}})), MGCall{MGSkill{}});
    EXPECT_EQ(mgCall(skill(JSONValue{{"skill", "mossygecko:other"}})), std::nullopt);
    EXPECT_EQ(mgCall(skill(JSONValue("mossygecko"))), std::nullopt);
    auto noText = bash("x");
    // A command that is not text gives no call rather than an error.
    noText.rawInput = JSONValue{{"command", 3}};
    EXPECT_EQ(mgCall(noText), std::nullopt);
    auto unnamed = bash("mg status");
    // The tool's name decides how the input is read. Without it even a plain "mg status" is not
    // recognised, while the same command with the name is.
    unnamed.toolName.reset();
    EXPECT_EQ(mgCall(unnamed), std::nullopt);
    EXPECT_TRUE(mgCall(bash("mg status")));
}

// A host model filled through events only, with no connection, so that summaries can look up names
// in its tables. The set-up gives it two workspaces in one project and one in another, three
// chats, and two panels with the same title.
struct Summaries : ::testing::Test {
    HostModel m{HostRecord{"local", "Studio", std::nullopt, {}, std::nullopt, std::nullopt, true},
                mg_crypto::KeyPair::generate(), "mgkit test"};

    template <class E>
    void apply(const E& e) {
        // The event goes through JSON and back, so the tables are filled by the same reading code
        // that incoming events use.
        m.apply(HostEvent::read(json::to_value(Event{e})));
    }
    void SetUp() override {
        // An empty branch is left unset, so "w-far" has only its folder to go by.
        for (auto [id, project, branch, path] : {std::tuple{"w-own", "p", "main", "/r/main"}, std::tuple{"w-other", "p", "fix", "/r/fix"},
                                                 std::tuple{"w-far", "q", "", "/q/trees/far"}}) {
            Workspace w;
            w.id = id;
            w.projectId = project;
            if (*branch) w.branch = branch;
            w.worktreePath = path;
            apply(ev::WorkspaceChanged{w});
        }
        // The chat "free" gets no workspace, for the cases where a lookup has no surroundings to
        // start from.
        for (auto [id, title, workspace] : {std::tuple{"me", "Current", "w-own"}, std::tuple{"c2", "Fix the login", "w-other"},
                                            std::tuple{"free", "Loose", ""}}) {
            AgentSession s;
            s.id = id;
            s.title = title;
            s.agentId = "claude";
            if (*workspace) s.workspaceId = workspace;
            apply(ev::SessionChanged{s});
        }
        // Both panels are called "Board" but belong to different chats. Asked from "me", the title
        // must lead to "pn2", the one "me" owns, while the id "pn1" still reaches the other.
        for (auto [id, title, owner] : {std::tuple{"pn1", "Board", "c2"}, std::tuple{"pn2", "Board", "me"}}) {
            AgentPanel p;
            p.id = id;
            p.title = title;
            p.ownerSessionId = owner;
            p.scope = mg_proto::panel::WorkspaceScope{"w-own"};
            apply(ev::PanelChanged{p});
        }
    }
    // Summarises the line as if the chat named by session had run it, since the result depends on
    // which chat asks. It is empty when the line holds no mg call.
    std::optional<MGCallSummary> of(const std::string& line, std::string session = "me", std::string status = "completed",
                                    std::string output = "") {
        return m.mgSummary(bash(line, std::move(status), std::move(output)), session);
    }
};

TEST_F(Summaries, Table) {
    using T = MGTarget;
    struct Case {
        const char* line;
        MGCallSummary summary;
    };
    // All of these run in the chat "me", whose workspace is on "main". A name found in the tables
    // is replaced by its title and may give a target to open; an unknown one is repeated as typed.
    // The caller's own chat and workspace are not named: "--workspace main" says only "Started a
    // chat", and "current" and "me" both become "this chat". Removed things get no target.
    const Case cases[] = {
        {"mg status", {"Checked mossy.gecko's status", {}}},
        {"mg project add /home/me/site/", {"Added project site", {}}},
        {"mg workspace new fix", {"Created workspace fix", T::workspace("w-other")}},
        {"mg workspace new brand --prompt go", {"Created workspace brand and started a chat", {}}},
        {"mg workspace status review", {"Moved workspace to Review", {}}},
        {"mg workspace status done --workspace fix", {"Moved fix to Done", T::workspace("w-other")}},
        {"mg workspace status parked --workspace nowhere", {"Moved nowhere to parked", {}}},
        {"mg workspace remove far", {"Removed workspace far", {}}},
        {"mg workspace remove gone", {"Removed workspace gone", {}}},
        {"mg chat new", {"Started a chat", {}}},
        {"mg chat new --workspace fix", {"Started a chat in fix", {}}},
        {"mg chat new --workspace main", {"Started a chat", {}}},
        {"mg chat new --workspace elsewhere", {"Started a chat in elsewhere", {}}},
        {"mg chat send current --text hi", {"Sent a message to this chat", {}}},
        {"mg chat send me", {"Sent a message to this chat", {}}},
        {"mg chat send c2", {"Sent a message to Fix the login", T::chat("c2")}},
        {"mg chat send zz", {"Sent a message to zz", {}}},
        {"mg chat set c2", {"Set  of Fix the login to ", T::chat("c2")}},
        {"mg chat set c2 model opus", {"Set model of Fix the login to opus", T::chat("c2")}},
        {"mg chat read c2", {"Read Fix the login", T::chat("c2")}},
        {"mg chat answer c2", {"Answered Fix the login", T::chat("c2")}},
        {"mg panel create --title Board", {"Created panel Board", T::panel("pn2")}},
        {"mg panel get Board", {"Read panel Board", T::panel("pn2")}},
        {"mg panel patch pn1", {"Updated panel Board", T::panel("pn1")}},
        {"mg panel events nope", {"Took the events of panel nope", {}}},
        {"mg panel delete pn1", {"Deleted panel Board", {}}},
        {"mg import --dry-run claude code", {"Checked what to import from Claude", {}}},
        {"mg import 'CLAUDE code'", {"Imported projects from Claude Code", {}}},
        {"mg frobnicate now", {"Ran mg frobnicate", {}}},
        {"mg", {"Ran mg", {}}},
    };
    for (const auto& c : cases) EXPECT_EQ(of(c.line), c.summary) << c.line;
    EXPECT_EQ(of("ls -la"), std::nullopt);
}

TEST_F(Summaries, CallStateOutputAndChatsWithoutWorkspaces) {
    // A call still in progress reads as present, and one that has ended reads as past even when it
    // failed.
    EXPECT_EQ(of("mg chat wait c2", "me", "in_progress")->text, "Waiting for Fix the login");
    EXPECT_EQ(of("mg chat wait c2", "me", "failed")->text, "Waited for Fix the login");
    // The new chat's id is read from the output line "chat c-77". The line before it is passed
    // over and the carriage return is not part of the id. The chat becomes the target, although
    // the call also made a workspace.
    EXPECT_EQ(of("mg workspace new x --prompt hi", "me", "completed", "created\r\nchat c-77\r\n")->target, MGTarget::chat("c-77"));
    EXPECT_EQ(of("mg chat new", "me", "completed", "chat c-9")->target, MGTarget::chat("c-9"));
    // A chat without a workspace knows no panels.
    EXPECT_EQ(of("mg panel get Board", "free"), (MGCallSummary{"Read panel Board", {}}));
    // From "me" the same line leaves out "in main", but "free" has no workspace that "main" could
    // be, so the name stays.
    EXPECT_EQ(of("mg chat new --workspace main", "free")->text, "Started a chat in main");
    EXPECT_EQ(of("mg workspace status review", "free")->text, "Moved workspace to Review");

    auto skill = ToolCallEntry::running("s", "Skill", "other");
    skill.toolName = "Skill";
    skill.rawInput = JSONValue{{"skill", "mossygecko"}};
    EXPECT_EQ(m.mgSummary(skill, "me"), (MGCallSummary{"Using mossy.gecko", {}}));
    // Equal text is not enough, the target counts too; and a target's kind counts as well as its
    // id, as the next check shows.
    EXPECT_NE((MGCallSummary{"x", {}}), (MGCallSummary{"x", MGTarget::chat("a")}));
    EXPECT_NE(MGTarget::workspace("a"), MGTarget::chat("a"));
}

} } // namespace
} // namespace mgkit
