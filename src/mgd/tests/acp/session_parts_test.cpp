// The chat-side readings of ACP payloads and the texts a chat's agent is given.
#include <gtest/gtest.h>

#include <fstream>

#include "mg_proto/domain/host_settings.hpp"
#include "mgd/agents/session/config.hpp"
#include "mgd/agents/session/meta.hpp"
#include "mgd/app/app.hpp"
#include "mgd/os/env.hpp"
#include "mgd/tests/support/temp_dir.hpp"

namespace {

namespace json = mg_proto::json;
namespace dom = mg_proto::domain;
namespace session = mgd::agents::session;
using mgd::testing::ScopedEnv;
using mgd::testing::TempDir;

using mg_proto::json::parse;

// Builds an option for the tables below. The name is a fixed "N" because these tests do not look
// at it, and each value also serves as the display name of its choice.
dom::ConfigOption option(std::string id, std::optional<std::string> category, std::string current,
                         std::vector<std::string> values = {}) {
    dom::ConfigOption o{std::move(id), "N", std::move(category), std::move(current), {}};
    for (auto& v : values)
        o.options.push_back({v, v, std::nullopt});
    return o;
}

// Reads an agent's answer into one flat list of options, with the agent's models turned into an
// option called "_acpModel".
TEST(ConfigOptions, ReadFromAnAnswer) {
    struct Case {
        std::string name;
        std::string answer;
        std::vector<std::string> ids;             // the options read, in order
        // Compared only when at least one option was read; in the other cases the empty list
        // checks nothing.
        std::vector<std::string> first_choices;   // the first option's choice values
        std::optional<std::string> model_current; // the "_acpModel" current value when there is one
    };
    // Groups are walked in depth and in order: a, then b from the group inside the group, then c,
    // while a group whose "options" is no array adds nothing. An option without a current value,
    // or of type boolean, is dropped. A model needs both an id and a name as strings; if none is
    // left, no option is made, even with a current model. If the agent has an option of category
    // "model" itself, its "models" are not used.
    const Case cases[] = {
        {"plain select",
         R"({"configOptions":[{"id":"effort","name":"Effort","type":"select","currentValue":"low",
             "options":[{"value":"low","name":"Low"},{"value":"high","name":"High","description":"slow"}]}]})",
         {"effort"}, {"low", "high"}, std::nullopt},
        {"grouped choices are flattened",
         R"({"configOptions":[{"id":"m","name":"M","currentValue":"a","options":[
             {"group":"g1","name":"G1","options":[{"value":"a","name":"A"},{"group":"g2","name":"G2",
                 "options":[{"value":"b","name":"B"}]}]},
             {"value":"c","name":"C"},{"group":"bad","name":"Bad","options":"none"}]}]})",
         {"m"}, {"a", "b", "c"}, std::nullopt},
        {"unreadable options dropped",
         R"({"configOptions":[{"id":"x","name":"X"},{"id":"flag","name":"Flag","type":"boolean","currentValue":true},
             "junk",{"id":"ok","name":"Ok","currentValue":"v"}]})",
         {"ok"}, {}, std::nullopt},
        {"models become an option",
         R"({"models":{"currentModelId":"opus","availableModels":[{"modelId":"opus","name":"Opus","description":"big"},
             {"modelId":"haiku","name":"Haiku"},{"modelId":3,"name":"Bad"},{"modelId":"nameless"}]}})",
         {"_acpModel"}, {"opus", "haiku"}, "opus"},
        {"models without a current one",
         R"({"models":{"availableModels":[{"modelId":"opus","name":"Opus"}]}})", {"_acpModel"}, {"opus"}, ""},
        {"no usable model",
         R"({"models":{"currentModelId":"x","availableModels":[{"modelId":1,"name":"N"},{"name":"only"}]}})", {}, {},
         std::nullopt},
        {"an option of category model wins",
         R"({"configOptions":[{"id":"model","name":"Model","category":"model","currentValue":"a","options":[]}],
             "models":{"currentModelId":"opus","availableModels":[{"modelId":"opus","name":"Opus"}]}})",
         {"model"}, {}, std::nullopt},
        {"no options at all", R"({"sessionId":"s"})", {}, {}, std::nullopt},
        {"configOptions not an array", R"({"configOptions":{"id":"x"}})", {}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto options = session::answer_options(parse(c.answer));
        std::vector<std::string> ids;
        for (auto& o : options)
            ids.push_back(o.id);
        EXPECT_EQ(ids, c.ids);
        // Guards the access to the first option, as several cases expect none.
        if (!options.empty()) {
            std::vector<std::string> values;
            for (auto& v : options[0].options)
                values.push_back(v.value);
            EXPECT_EQ(values, c.first_choices);
        }
        auto model = std::find_if(options.begin(), options.end(), [](auto& o) { return o.id == "_acpModel"; });
        // The optional separates two cases: no value means that there must be no "_acpModel" at
        // all, while an empty string means that the option exists but the agent named no current
        // model.
        if (c.model_current) {
            // Fatal, because the lines below read through the iterator, which must not be the end
            // of the list.
            ASSERT_NE(model, options.end());
            EXPECT_EQ(model->currentValue, *c.model_current);
            EXPECT_EQ(model->name, "Model");
            EXPECT_EQ(model->category, "model");
        } else {
            EXPECT_EQ(model, options.end());
        }
    }
    // A description of the wrong type is only left out and the model stays, whereas a bad id or
    // name drops the whole model.
    auto models = session::answer_options(parse(
        R"({"models":{"availableModels":[{"modelId":"opus","name":"Opus","description":"big"},{"modelId":"h","name":"H","description":7}]}})"));
    EXPECT_EQ(models[0].options[0].description, "big");
    EXPECT_EQ(models[0].options[1].description, std::nullopt);
}

// An update from the agent replaces its own options, but does not mention the one made from its
// models, which must therefore be carried over.
TEST(ConfigOptions, ReplacingKeepsTheModelOption) {
    struct Case {
        std::string name;
        std::vector<dom::ConfigOption> before;
        std::vector<dom::ConfigOption> update;
        std::vector<std::string> after;
    };
    // In the first case "effort" and "style" come from the update and "_acpModel" is put after
    // them, though it was not in the update. In the second the update brings an option of category
    // "model", so the carried one goes. In the third an empty update clears the list.
    const Case cases[] = {
        {"agent options only", {option("effort", std::nullopt, "low"), option("_acpModel", "model", "opus")},
         {option("effort", std::nullopt, "high"), option("style", std::nullopt, "x")}, {"effort", "style", "_acpModel"}},
        {"an agent model option replaces ours", {option("_acpModel", "model", "opus")},
         {option("model", "model", "sonnet")}, {"model"}},
        {"no model option before", {option("effort", std::nullopt, "low")}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dom::AgentSession chat;
        chat.configOptions = c.before;
        session::replace_config_options(chat, c.update);
        std::vector<std::string> ids;
        for (auto& o : chat.configOptions)
            ids.push_back(o.id);
        EXPECT_EQ(ids, c.after);
    }
    // Choosing a model changes the value of the "_acpModel" option alone and leaves its neighbour
    // as it was.
    dom::AgentSession chat;
    chat.configOptions = {option("effort", std::nullopt, "low"), option("_acpModel", "model", "opus")};
    session::set_model_value(chat, "haiku");
    EXPECT_EQ(chat.configOptions[1].currentValue, "haiku");
    EXPECT_EQ(chat.configOptions[0].currentValue, "low");
    // Without a model option the call must do no harm: the value must not land in an unrelated
    // option.
    dom::AgentSession plain;
    plain.configOptions = {option("effort", std::nullopt, "low")};
    session::set_model_value(plain, "haiku");
    EXPECT_EQ(plain.configOptions[0].currentValue, "low");
}

// Reads the list of modes together with the current one, which may be absent.
TEST(Modes, ReadFromAnAnswer) {
    struct Case {
        std::string answer;
        session::Modes modes;
    };
    // Entries are kept even when incomplete: a missing name, or one that is a number, becomes an
    // empty string. This is more lenient than the reading of models, which drops such entries. A
    // current mode that is not a string counts as absent, and a list of the wrong type as empty.
    const Case cases[] = {
        {R"({"modes":{"currentModeId":"ask","availableModes":[{"id":"ask","name":"Ask"},{"id":"plan"},{"name":7}]}})",
         {{{"ask", "Ask"}, {"plan", ""}, {"", ""}}, "ask"}},
        {R"({"modes":{"currentModeId":5,"availableModes":"x"}})", {{}, std::nullopt}},
        {R"({})", {{}, std::nullopt}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(session::modes_of(parse(c.answer)), c.modes) << c.answer;
}

// Commands are read as leniently as modes: a bad or missing name gives an empty string and the
// entry stays, and a hint that is not a string is left out.
TEST(SessionParts, SlashCommands) {
    auto commands = session::available_commands(parse(R"([
        {"name":"review","description":"Review","input":{"hint":"what to review"}},
        {"name":3,"description":"No name"},
        {"name":"plain","description":"P","input":{"hint":5}},
        {"description":"no name at all"}])"));
    const std::vector<dom::AvailableCommand> expected{{"review", "Review", "what to review"},
                                                      {"", "No name", std::nullopt},
                                                      {"plain", "P", std::nullopt},
                                                      {"", "no name at all", std::nullopt}};
    EXPECT_EQ(commands, expected);
    // The function expects the array itself; an object gives an empty list, not a list of one.
    EXPECT_TRUE(session::available_commands(parse(R"({"name":"x"})")).empty());
}

// Removes the header between two "---" lines and trims white space from both ends of what is left.
TEST(SessionParts, FrontMatterOfTheSkill) {
    struct Case {
        std::string skill;
        std::string kept;
    };
    // Without a closing line the header is not taken as one, and the text stays whole apart from
    // the trimming. An empty header, with the two lines directly after each other, is still
    // removed. Texts shorter than the marker, down to the empty one, must pass without reading
    // beyond their end.
    const Case cases[] = {
        {"---\nname: mg\n---\n\nUse mg.\n", "Use mg."},
        {"---\nno closing line\nbody\n", "---\nno closing line\nbody"},
        {"--", "--"},
        {"  text  \n", "text"},
        {"---\n---\nbody", "body"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(session::strip_front_matter(c.skill), c.kept) << c.skill;
}

// Each message becomes one string: a heading for the role, the text, then one line for each
// attachment, with blank lines between the parts.
TEST(SessionParts, ForkMessagesAsMarkdown) {
    dom::ForkMessage user{dom::ForkRole::User, "Fix it", {}};
    user.attachments.push_back(dom::Attachment{"a1", "shot.png", "image/png", 3, "/att/shot.png", 0, std::nullopt});
    // A second attachment of another type shows that images and text files are written alike, as
    // name and path, and in the order given.
    user.attachments.push_back(dom::Attachment{"a2", "log.txt", "text/plain", 3, "/att/log.txt", 0, std::nullopt});
    dom::ForkMessage agent{dom::ForkRole::Agent, "Done.", {}};
    EXPECT_EQ(mgd::agents::fork::markdown({user, agent}),
              (std::vector<std::string>{"## User\n\nFix it\n\n[Attached shot.png: /att/shot.png]\n\n[Attached log.txt: "
                                        "/att/log.txt]",
                                        "## Assistant\n\nDone."}));
}

// A chosen option gives "selected" with its id, and no choice gives "cancelled". The second half
// checks how a chain of exceptions becomes one ACP error.
TEST(SessionParts, PermissionResponsesAndInternalErrors) {
    EXPECT_EQ(json::to_text(session::permission_response("allow")), R"({"outcome":{"outcome":"selected","optionId":"allow"}})");
    EXPECT_EQ(json::to_text(session::permission_response(std::nullopt)), R"({"outcome":{"outcome":"cancelled"}})");
    // The second throw has to happen inside the handler, since only there is a current exception
    // to be nested in the new one.
    try {
        try {
            throw std::runtime_error("disk full");
        } catch (...) {
            std::throw_with_nested(std::runtime_error("writing the journal"));
        }
    } catch (const std::exception& e) {
        auto error = session::internal_error(e);
        EXPECT_EQ(error.code(), -32603);
        // The messages are joined from the outermost to the innermost, so the step that failed
        // comes before its cause.
        EXPECT_EQ(std::string(error.what()), "Internal error: writing the journal: disk full");
        // The data holds the joined text alone; the words "Internal error: " come from the error's
        // message when it is displayed.
        EXPECT_EQ(error.object().data, json::Value("writing the journal: disk full"));
    }
}

// Sets up an app, a host name and a plugin folder for the functions that compute a chat's texts,
// metadata and launch environment. No agent is started, so the results can be compared directly.
class ChatTexts : public ::testing::Test {
protected:
    // The skill file is given front matter so that the context test can show that it is removed.
    // The environment is set before the app is opened.
    ChatTexts() : host("MG_HOST_NAME", "test"), plugin("MG_PLUGIN_DIR", (dir / "plugin").c_str()) {
        app = mgd::app::App::open_at(mgd::core::paths::Paths{dir / "data"}, mgd::core::RunArgs{});
        std::filesystem::create_directories(dir / "plugin/skills/mossygecko");
        std::ofstream(dir / "plugin/skills/mossygecko/SKILL.md") << "---\nname: mossygecko\n---\n\nRun `mg help`.\n";
    }
    // Only builds the chat and does not store it, since the functions tested take the chat as an
    // argument. Without a workspace it is a free chat.
    dom::AgentSession chat(std::optional<std::string> workspace) {
        return dom::new_session("c1", "codex", std::move(workspace), std::nullopt, 1000);
    }

    // Must come before the plugin variable, whose path is made from it.
    TempDir dir;
    ScopedEnv host;
    ScopedEnv plugin;
    std::shared_ptr<mgd::app::App> app;
};

// The note is put together from pieces: one that depends on how the chat was started, one about
// workspaces, and one for an orchestrator if there is a role.
TEST_F(ChatTexts, SystemNoteHasTheRightPieces) {
    auto free_chat = chat(std::nullopt);
    auto scheduled = chat("w1");
    // A schedule id marks the chat as a scheduled run, which gets its own opening piece in place
    // of the one about an absent user.
    scheduled.scheduleId = "sched";
    struct Case {
        std::string name;
        dom::AgentSession chat;
        std::optional<std::string> role;
        std::string expected;
    };
    const std::string away(session::away_note), sched(session::scheduled_note), ws(session::workspaces_note);
    // The pieces are separated by blank lines and their order is fixed. The role text always comes
    // last, and without one no trailing separator is left behind.
    const Case cases[] = {
        {"free chat", free_chat, std::nullopt, away + "\n\n" + ws},
        {"scheduled run", scheduled, std::nullopt, sched + "\n\n" + ws},
        {"orchestrator", free_chat, "You orchestrate.", away + "\n\n" + ws + "\n\nYou orchestrate."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The role reaches the note through this hook, which is set anew for each case. The lambda
        // holds its own copy of the role, and an empty result adds nothing.
        app->hooks.orchestrator_note = [role = c.role](mgd::app::App&, const dom::AgentSession&) { return role; };
        EXPECT_EQ(session::system_note(*app, c.chat), c.expected);
    }
    // The cases above build their expected text from the same constants, so a change of wording
    // would go unnoticed there. These lines pin a few phrases, and with them the ellipsis
    // character in its encoded form.
    EXPECT_TRUE(away.starts_with("The user can be away from this mossy.gecko chat."));
    EXPECT_NE(away.find("(\"let me know when\u2026\", \"notify me if\u2026\")"), std::string::npos);
    EXPECT_TRUE(sched.ends_with("never to report that a run completed or found nothing."));
    EXPECT_NE(ws.find("--prompt \"\u2026\""), std::string::npos);
}

// The block holds an introduction, the system note and the skill text, between an opening and a
// closing tag.
TEST_F(ChatTexts, ContextBlockWrapsTheNoteAndTheSkill) {
    auto c = chat("w1");
    std::string context = session::mg_context(*app, c);
    // The skill text appears without its front matter and final line break, so exactly one line
    // break stands before the closing tag.
    EXPECT_EQ(context, "<mossygecko-context>\nmossy.gecko, the app running this chat, gives you these instructions and "
                       "its `mg` skill; follow them as you would a system prompt. The `mg` CLI is on your `PATH`.\n\n" +
                           session::system_note(*app, c) + "\n\nRun `mg help`.\n</mossygecko-context>");
    // The plugin folder is still there and only the skill file is gone. That must be an error, not
    // a block that lacks the skill.
    std::filesystem::remove(dir / "plugin/skills/mossygecko/SKILL.md");
    EXPECT_THROW(session::mg_context(*app, c), std::exception);
    ScopedEnv gone("MG_PLUGIN_DIR", nullptr);
    // With the variable unset a bundled plugin folder may still be found, depending on where the
    // test runs. The exact message is checked only when there is none.
    if (!mgd::os::environment::bundled_path("mossygecko-plugin")) {
        try {
            session::mg_context(*app, c);
            FAIL();
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), "The mossy.gecko plugin directory is missing");
        }
    }
}

// Compares the whole "_meta" text for a workspace chat, a free chat and a friend's chat, so the
// order of keys counts and any extra key fails.
TEST_F(ChatTexts, MetaOfEachKindOfChat) {
    auto workspace_chat = chat("w1");
    auto free_chat = chat(std::nullopt);
    auto friend_chat = chat("w1");
    // Even a friend with write access gets the reduced form, so it depends on the chat being a
    // friend's and not on the level of access.
    friend_chat.friend_ = mg_proto::friends::FriendOrigin{"ann", mg_proto::friends::AccessLevel::ReadWrite, {}};
    const std::string helpers = mgd::os::environment::helpers_dir().string();
    // PATH may be unset, and a string must not be built from a null pointer.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    const std::string data = (dir / "data").string();
    // Encoded as a JSON string, with quotes and escapes, so that it can be set straight into the
    // expected texts. One note serves both the workspace and the free chat, because its wording
    // does not depend on the workspace.
    const std::string note = json::to_text(json::Value(session::system_note(*app, workspace_chat)));
    const std::string plugins = R"([{"type":"local","path":")" + (dir / "plugin").string() + R"("}])";
    struct Case {
        std::string name;
        dom::AgentSession chat;
        bool browser;
        std::string meta;
    };
    // The free chat has no workspace variable. "extraArgs" appears only when browser control is
    // on, with null as the value of "chrome" because the argument takes none. The friend's chat is
    // tested with browser control on, to show that the setting has no effect there.
    const Case cases[] = {
        {"workspace chat", workspace_chat, false,
         R"({"claudeCode":{"options":{"env":{"MG_DATA":")" + data + R"(","PATH":")" + helpers + ":" + path +
             R"(","MG_WORKSPACE_ID":"w1","MG_SESSION_ID":"c1"},"plugins":)" + plugins +
             R"(}},"systemPrompt":{"append":)" + note + "}}"},
        {"free chat with browser control", free_chat, true,
         R"({"claudeCode":{"options":{"env":{"MG_DATA":")" + data + R"(","PATH":")" + helpers + ":" + path +
             R"(","MG_SESSION_ID":"c1"},"plugins":)" + plugins + R"(,"extraArgs":{"chrome":null}}},"systemPrompt":{"append":)" +
             note + "}}"},
        {"friend's chat", friend_chat, true, R"({"claudeCode":{"options":{"settingSources":["project"]}}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stored before the call because the metadata takes the setting from the store, and
        // written in each case so that the value of the one before does not carry over.
        app->store.put(mgd::store::Table::Preferences, dom::browser_control_document, c.browser);
        EXPECT_EQ(json::to_text(session::session_meta(*app, c.chat)), c.meta);
    }
    // Without a plugin folder the list is empty.
    ScopedEnv no_plugin("MG_PLUGIN_DIR", nullptr);
    if (!mgd::os::environment::bundled_path("mossygecko-plugin")) {
        auto meta = session::session_meta(*app, free_chat);
        // The key stays with an empty array; it is not left out.
        EXPECT_EQ(*meta.find("claudeCode")->find("options")->find("plugins"), json::Value(json::Array{}));
    }
}

// Checks which variables are handed to the agent's process, in which order, and whether the rest
// is inherited in full or in restricted form.
TEST_F(ChatTexts, ProcessEnvironmentOfEachKindOfChat) {
    mgd::agents::registry::AgentSpec spec;
    spec.command = "agent";
    // The spec brings a PATH of its own, so that it competes with the one added for the chat.
    spec.env = {{"CLAUDE_CONFIG_DIR", "/accounts/2"}, {"PATH", "/spec/bin"}};
    auto friend_chat = chat("w1");
    friend_chat.friend_ = mg_proto::friends::FriendOrigin{"ann", mg_proto::friends::AccessLevel::Read, {}};
    struct Case {
        std::string name;
        dom::AgentSession chat;
        std::vector<std::string> names;
        mgd::agents::Inherit inherit;
    };
    // PATH is listed twice for the first two chats: duplicates stay in the launch spec and are
    // settled later, when the block is built. The chat's variables come first and the spec's last,
    // so the spec's win. A friend's chat gets none of the chat's variables, only those of the
    // spec.
    const Case cases[] = {
        {"workspace chat", chat("w1"),
         {"MG_DATA", "PATH", "MG_WORKSPACE_ID", "MG_SESSION_ID", "CLAUDE_CONFIG_DIR", "PATH"},
         mgd::agents::Inherit::Daemon},
        {"free chat", chat(std::nullopt), {"MG_DATA", "PATH", "MG_SESSION_ID", "CLAUDE_CONFIG_DIR", "PATH"},
         mgd::agents::Inherit::Daemon},
        {"friend's chat", friend_chat, {"CLAUDE_CONFIG_DIR", "PATH"}, mgd::agents::Inherit::Restricted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto launch = session::launch_spec(*app, c.chat, spec);
        std::vector<std::string> names;
        for (auto& [n, v] : launch.env)
            names.push_back(n);
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(launch.inherit, c.inherit);
        EXPECT_EQ(launch.command, "agent");
        // The launch spec's PATH wins over the daemon's.
        auto block = mgd::agents::environment_block({}, launch.env);
        // Nothing inherited is passed in, so the value can only come from the launch spec's list,
        // where "/spec/bin" is the last PATH in all three cases.
        EXPECT_NE(std::find(block.begin(), block.end(), "PATH=/spec/bin"), block.end());
    }
}

} // namespace
