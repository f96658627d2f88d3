// Every record kind the app reads, taken from the replies and events of the real mgd of this
// tree and decoded with the app's rules; the app's own writing of records the host reads back.
#include <gtest/gtest.h>

#include "agent_support.hpp"

#include <cstdlib>
#include <fstream>
#include <functional>

#include "MGKit/Records/ChatParts.hpp"
#include "MGKit/Records/ClaudeAccounts.hpp"
#include "MGKit/Records/Coding.hpp"
#include "MGKit/Records/Host.hpp"
#include "MGKit/Records/Interface.hpp"
#include "MGKit/Records/Projects.hpp"
#include "MGKit/Records/Prompts.hpp"
#include "MGKit/Records/Providers.hpp"
#include "MGKit/Records/RateLimits.hpp"
#include "MGKit/Records/Reports.hpp"
#include "MGKit/Records/Sessions.hpp"
#include "MGKit/Records/Terminals.hpp"
#include "mgd/tests/rpc/client.hpp"

namespace mgkit {
namespace { namespace MG_UNITY_ID {

namespace json = mg_proto::json;
namespace fs = std::filesystem;
using mgd::rpc_testing::Client;
using mgd::rpc_testing::Host;
using mgd::rpc_testing::TempDir;
using mgkit::testing::agentScript;
using mgkit::testing::node;

// Builds the envelope as text and parses it with the protocol's own reader, so a test request
// takes the form of one read from JSON. Both arguments are pasted in without escaping: method must
// be a plain name and params must already be valid JSON. With no params the member is left out, so
// request("hostInfo") parses {"method":"hostInfo"}.
mg_proto::messages::Request request(std::string_view method, std::string_view params = {}) {
    std::string text = "{\"method\":\"" + std::string(method) + "\"";
    if (!params.empty()) text += ",\"params\":" + std::string(params);
    text += "}";
    return mg_proto::messages::read_nested_request(json::parse(text), json::ReadContext{});
}

// Writes the value out as JSON and hands it to the overload above. The named string has to live
// until that call returns, because the view passed on points into it.
mg_proto::messages::Request request(std::string_view method, const json::Value& params) {
    const auto text = json::to_text(params);
    return request(method, std::string_view(text));
}

// Runs git through the shell, which splits args into words, so "add README.md" becomes two
// arguments. The identity is given on the command line so that a commit works on a machine with no
// git user configured. A failed ASSERT returns from this helper alone; the calling test records
// the failure and carries on.
void git(const fs::path& dir, const std::string& args) {
    const auto command = "git -C '" + dir.string() + "' -c user.email=t@example.com -c user.name=T " + args + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}


// One daemon for the whole suite: a git project, a workspace in it, a chat on the scripted agent
// that has taken one turn, a terminal, an inbox message.
class LiveHost : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. Whatever one test changes on the host is
    // therefore still there for the others, which is why each test checks the defaults or counts
    // of kinds that no other test touches.
    static void SetUpTestSuite() { live = new Live(); }
    static void TearDownTestSuite() {
        // Members go in reverse order of declaration: the client before the host it was made from,
        // and the host before its directory.
        delete live;
        live = nullptr;
    }

    // The order of the members matters: client is initialised from host and its token, so host has
    // to be declared, and so built, first.
    struct Live {
        TempDir dir;
        Host host;
        Client client{host, host.token()};
        // Every event taken from the client, in order of arrival. Nothing is removed, so event()
        // can find one that came before it was asked for, and a test can walk through the history
        // itself.
        std::vector<mg_client::Event> events;

        json::Value call(std::string_view method, std::string_view params = {}) { return client.call(request(method, params)); }
        json::Value call(std::string_view method, const json::Value& params) { return client.call(request(method, params)); }
        // None when this build of the host does not serve the kind yet.
        std::optional<json::Value> callIfServed(std::string_view method, const std::optional<json::Value>& params = std::nullopt) {
            try {
                return params ? call(method, *params) : call(method);
            } catch (const mg_client::HostError& e) {
                // A refusal counts as "not served" only when its message ends in these words. If
                // the host worded it differently, the error would be thrown on and fail the test
                // instead of leaving the check out.
                if (std::string_view(e.what()).ends_with("is not available on this host yet")) {
                    GTEST_LOG_(INFO) << e.what();
                    return std::nullopt;
                }
                // Any other error is a real failure, so it goes on to the test unchanged.
                throw;
            }
        }

        // The data of the first event named `name` (seen before or arriving) that `match` accepts.
        json::Value event(std::string_view name, const std::function<bool(const json::Value&)>& match = {}) {
            // Each call searches from the oldest event again, so without a match the same name
            // gives the same first event every time. A test that wants a later version has to
            // describe it in match, or it gets an outdated one.
            for (std::size_t i = 0;; ++i) {
                // The recorded events are used up, so wait for the next one and keep it, whether
                // or not it is the one looked for.
                if (i == events.size()) events.push_back(client.next_event());
                if (events[i].name() == name) {
                    auto data = events[i].data();
                    if (!match || match(data)) return data;
                }
                // Bounds how many events are looked at, not how long the wait lasts. Events of
                // every name count: the throw comes once the one at index 5001 has failed to
                // match.
                if (i > 5000) throw std::runtime_error("no such event: " + std::string(name));
            }
        }
    };
    static Live* live;
};
LiveHost::Live* LiveHost::live = nullptr;

// A missing key or a value that is not a string gives false instead of an error, so event matchers
// can try it on records that lack the field.
bool hasText(const json::Value& v, std::string_view key, std::string_view text) {
    const auto* f = v.find(key);
    return f && f->is_string() && f->as_string() == text;
}

// The order inside is fixed: the defaults are read before anything is set, since the settings and
// preferences written here stay on the shared host.
TEST_F(LiveHost, HostInfoSettingsPreferencesAndBrowserControl) {
    auto info = decodeRecord<HostInfo>(live->call("hostInfo"));
    EXPECT_EQ(info.hostName, "test-host");
    EXPECT_FALSE(info.version.empty());
    EXPECT_FALSE(isBusy(info.update));
    EXPECT_EQ(HostUpdateText::progress(info.update.phase), std::nullopt);

    auto settings = decodeRecord<HostSettings>(live->call("hostSettingsGet"));
    EXPECT_EQ(settings.maxAwakeAgents, defaultMaxAwakeAgents);
    EXPECT_EQ(static_cast<std::int64_t>(settings.sleepAfterSecs), defaultSleepAfterSecs);
    settings.maxAwakeAgents = 4;
    live->call("hostSettingsSet", json::Value::object({{"settings", encodeRecord(settings)}}));
    // No match is needed, as this is the one place in the suite that sets host settings: the first
    // such event is the one with 4.
    EXPECT_EQ(decodeRecord<HostSettings>(live->event("hostSettingsChanged")).maxAwakeAgents, 4u);

    auto prefs = decodeRecord<UserPreferences>(live->call("preferencesGet"));
    EXPECT_EQ(prefs, (UserPreferences{{}, defaultArchiveAfterSecs, 0}));
    // What the app writes (no null for an absent delay) is what the host keeps and announces.
    auto moved = moving(prefs, WorkspaceStatus::Done, WorkspaceStatus::Doing, 5);
    // Absent differs from the default read above. A host that filled defaultArchiveAfterSecs back
    // in would fail the two whole-record comparisons below.
    moved.archiveAfterSecs.reset();
    live->call("preferencesSet", json::Value::object({{"preferences", encodeRecord(moved)}}));
    EXPECT_EQ(decodeRecord<UserPreferences>(live->event("preferencesChanged")), moved);
    EXPECT_EQ(decodeRecord<UserPreferences>(live->call("preferencesGet")), moved);

    auto browser = decodeRecord<BrowserControl>(live->call("browserControlGet"));
    EXPECT_FALSE(browser.enabled);
    if (auto unity = live->callIfServed("unityStatesList")) {
        EXPECT_TRUE(decodeRecord<std::vector<UnityState>>(*unity).empty());
    }
    if (auto listed = live->callIfServed("claudeAccountsList")) {
        auto accounts = decodeRecord<ClaudeAccounts>(*listed);
        EXPECT_TRUE(accounts.accounts.empty());
        // With no account added, the list for display still holds one entry.
        EXPECT_EQ(entries(accounts).size(), 1u);
    }
}

// One chain of steps: the project's id is needed for the folder and the workspace, and the
// workspace's id and worktree for nearly all that follows. A step put in between must not add a
// second project or folder, as the lists are compared whole.
TEST_F(LiveHost, ProjectsFoldersWorkspacesAndTheirReports) {
    const auto repo = live->dir.path() / "fix-repo";
    fs::create_directories(repo);
    // Naming the branch keeps the user's own git default out of it; the branch check below expects
    // "main".
    git(repo, "init -q -b main");
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before git reads it.
    std::ofstream(repo / "README.md") << "hello\n";
    git(repo, "add README.md");
    // Until a first commit exists, git has no branch to list and nothing to base a worktree on.
    git(repo, "commit -q -m first");

    auto project = decodeRecord<Project>(live->call("projectAdd", json::Value::object({{"path", repo.string()}})));
    EXPECT_EQ(project.name, "fix-repo");
    EXPECT_TRUE(project.isGit);
    EXPECT_EQ(decodeRecord<Project>(live->event("projectChanged", [&](auto& d) { return hasText(d, "id", project.id); })).id,
              project.id);
    auto projects = decodeRecord<std::vector<Project>>(live->call("projectsList"));
    ASSERT_EQ(projects.size(), 1u);
    EXPECT_EQ(title(projects[0]), "fix-repo");

    auto branches = decodeRecord<std::vector<GitBranch>>(live->call("projectBranches", json::Value::object({{"projectId", project.id}})));
    ASSERT_FALSE(branches.empty());
    EXPECT_EQ(branches[0].name, "main");

    live->call("folderCreate", json::Value::object({{"name", "Work"}, {"projectId", project.id}}));
    // The folder is taken from its event, not from the reply to folderCreate; it is the first
    // folder made in the suite, so the first event is the right one.
    auto folder = decodeRecord<Folder>(live->event("folderChanged"));
    // The folder was created with a project id, and that makes it a folder for workspaces.
    EXPECT_EQ(kind(folder), FolderKind::workspace);
    EXPECT_EQ(decodeRecord<std::vector<Folder>>(live->call("foldersList")), std::vector<Folder>{folder});

    auto workspace = decodeRecord<Workspace>(
        live->call("workspaceCreate", json::Value::object({{"projectId", project.id}, {"branch", "fix-login"}})));
    EXPECT_EQ(title(workspace), "fix-login");
    EXPECT_TRUE(showsInSidebar(workspace));
    // The host writes statusIsManual; the app neither keeps nor writes it.
    EXPECT_EQ(encodeRecord(workspace).find("statusIsManual"), nullptr);

    // The app's patch, as it writes it, moves the workspace; the change comes back as an event.
    WorkspacePatch patch;
    // One field is set and the rest stay at their defaults, so this also shows that a patch naming
    // a single field is accepted.
    patch.keepInReview = true;
    live->call("workspaceUpdate", json::Value::object({{"workspaceId", workspace.id}, {"patch", encodeRecord(patch)}}));
    // Creating the workspace may already have announced it under the same id. The search starts
    // from the oldest event, so the matcher also asks for keepInReview to be true, and checks the
    // type before reading the bool.
    auto changed = decodeRecord<Workspace>(live->event("workspaceChanged", [&](const json::Value& d) {
        const auto* k = d.find("keepInReview");
        return hasText(d, "id", workspace.id) && k && k->is_bool() && k->as_bool();
    }));
    EXPECT_TRUE(changed.keepInReview);
    // An orchestrator role as the app writes it, with its intake and rollover, comes back on the workspace.
    OrchestratorRole role{std::string("releases"), std::nullopt, mg_proto::domain::MostRecentIntake{},
                          mg_proto::domain::Rollover{200000, RolloverMode::Compact, true}};
    // Remembers whether this host took the role, because the check of the workspace list further
    // down must ask for the role only in that case.
    const bool orchestrates = live->callIfServed("workspaceSetOrchestratorRole",
                                                 json::Value::object({{"workspaceId", workspace.id}, {"role", encodeRecord(role)}}))
                                  .has_value();
    if (orchestrates) {
        auto orchestrated = decodeRecord<Workspace>(live->event("workspaceChanged", [&](const json::Value& d) {
            // Earlier versions of the workspace carry no role, either as a missing key or as null;
            // both are passed over.
            const auto* r = d.find("orchestratorRole");
            return hasText(d, "id", workspace.id) && r && !r->is_null();
        }));
        ASSERT_TRUE(orchestrated.orchestratorRole);
        EXPECT_EQ(*orchestrated.orchestratorRole, role);
        EXPECT_EQ(summary(*orchestrated.orchestratorRole), "Orchestrator: releases");
    }

    auto workspaces = decodeRecord<std::vector<Workspace>>(live->call("workspacesList"));
    // When the role was not served, finding the workspace by its id is enough.
    EXPECT_TRUE(std::any_of(workspaces.begin(), workspaces.end(),
                            [&](const auto& w) { return w.id == workspace.id && (!orchestrates || w.orchestratorRole == role); }));

    // Appends to the file in the workspace's own worktree, not in the repository it came from.
    // "more\nlines\n" is two lines, hence the two additions expected below and "+more" in the
    // diff.
    std::ofstream(fs::path(workspace.worktreePath) / "README.md", std::ios::app) << "more\nlines\n";
    auto changes = decodeRecord<WorkspaceChanges>(live->call("workspaceChanges", json::Value::object({{"workspaceId", workspace.id}})));
    ASSERT_EQ(changes.files.size(), 1u);
    EXPECT_EQ(changes.files[0].path, "README.md");
    EXPECT_EQ(changes.files[0].additions, 2u);
    EXPECT_NE(changes.diff.find("+more"), std::string::npos);

    auto files = decodeRecord<std::vector<FileEntry>>(
        live->call("fileList", json::Value::object({{"workspaceId", workspace.id}, {"path", ""}})));
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(files[0].name, "README.md");

    auto listing = decodeRecord<DirectoryListing>(live->call("directoryList", json::Value::object({{"path", live->dir.path().string()}})));
    EXPECT_TRUE(std::any_of(listing.entries.begin(), listing.entries.end(),
                            [](const auto& e) { return e.name == "fix-repo" && e.isGitRepo; }));
    // The top directory has no parent. The decoded field is empty, and writing the record leaves
    // the key out instead of writing null.
    auto root = decodeRecord<DirectoryListing>(live->call("directoryList", json::Value::object({{"path", "/"}})));
    EXPECT_EQ(root.parent, std::nullopt);
    EXPECT_EQ(encodeRecord(root).find("parent"), nullptr);

    // A dry run is asked for, so the test looks at the report's form and expects nothing of its
    // numbers.
    auto reclaim = decodeRecord<ReclaimReport>(live->call("workspacesReclaim", json::Value::object({{"dryRun", true}})));
    EXPECT_TRUE(summary(reclaim).startsWith(QStringLiteral("Reclaimed ")));
    try {
        auto imported =
            decodeRecord<ImportReport>(live->call("projectsImport", json::Value::object({{"source", "orca"}, {"dryRun", true}})));
        EXPECT_TRUE(summary(imported).startsWith(QStringLiteral("Imported ")));
    } catch (const mg_client::HostError& e) {
        // A host without the tool's data refuses the import; the report then has nothing to read.
        GTEST_LOG_(INFO) << "projectsImport: " << e.what();
    }

    // Layouts and views: what the app writes, the host keeps and announces.
    LayoutDocument layout{"workspace:" + workspace.id, json::Value::object({{"tabs", json::Value::array({"session:x"})}}), std::nullopt};
    live->call("layoutSet", json::Value::object({{"layout", encodeRecord(layout)}}));
    EXPECT_EQ(decodeRecord<LayoutDocument>(live->event("layoutChanged")), layout);
    // Read as an optional, since a scope need not have a layout; comparing with the layout itself
    // also fails if none came back.
    EXPECT_EQ(decodeRecord<std::optional<LayoutDocument>>(live->call("layoutGet", json::Value::object({{"scopeId", layout.scopeId}}))),
              layout);
    SidebarViewRecord view{"v1", "Mine", json::Value::object({{"filter", nullptr}}), 3};
    live->call("viewSave", json::Value::object({{"view", encodeRecord(view)}}));
    // The event wraps the list in "views", while viewsList replies with the bare list. The pointer
    // from find() points into the temporary event data, which lives until the end of this full
    // expression, so the decoding has to stay in the same statement.
    EXPECT_EQ(decodeRecord<std::vector<SidebarViewRecord>>(*live->event("viewsChanged").find("views")), std::vector{view});
    EXPECT_EQ(decodeRecord<std::vector<SidebarViewRecord>>(live->call("viewsList")), std::vector{view});
}

// Sets up a scripted agent, lets it take one turn, then checks every place where that turn shows
// up: events, session list, journal and search. The inbox and terminal parts come last because a
// host may not serve them.
TEST_F(LiveHost, ChatsJournalsCommandsSearchInboxAndTerminals) {
    const auto script = live->dir.path() / "agent.json";
    // The expected values further down come from this script: two modes, two models, one command
    // with a hint, a usage of 150 out of 1000 and one line of answer. Change it together with
    // them. The file is closed at the end of the statement, before any agent is started on it.
    std::ofstream(script) << R"({
      "newSession": {"sessionId": "s-1", "modes": {"currentModeId": "code",
                     "availableModes": [{"id": "code", "name": "Code"}, {"id": "plan", "name": "Plan"}]},
                     "models": {"currentModelId": "sonnet", "availableModels": [
                       {"modelId": "sonnet", "name": "Sonnet", "description": "fast"}, {"modelId": "opus", "name": "Opus"}]}},
      "turns": [[{"commands": [{"name": "review", "description": "Review the change", "input": {"hint": "what to look at"}}]},
                 {"usage": {"used": 150, "size": 1000}},
                 {"text": "the answer is here"}]]})";
    // The provider is node itself, run with the agent program, the script above and a log path as
    // its arguments.
    ProviderConfig config{"scripted", "Scripted", true, node(),
                          std::vector<std::string>{agentScript().string(), script.string(), (live->dir.path() / "agent.log").string()},
                          {}};
    live->call("providerSet", json::Value::object({{"config", encodeRecord(config)}}));
    auto providers = decodeRecord<std::vector<ProviderInfo>>(live->call("providersList"));
    auto scripted = std::find_if(providers.begin(), providers.end(), [](const auto& p) { return p.config.id == "scripted"; });
    ASSERT_NE(scripted, providers.end());
    EXPECT_EQ(scripted->config, config);
    EXPECT_TRUE(commandLine(*scripted)->startsWith(qs(node())));
    auto agents = decodeRecord<std::vector<AgentDefinition>>(live->event("agentsChanged"));
    EXPECT_TRUE(std::any_of(agents.begin(), agents.end(), [](const auto& a) { return a.id == "scripted"; }));

    auto chat = decodeRecord<AgentSession>(live->call("sessionCreate", json::Value::object({{"agentId", "scripted"}})));
    // The chat was created from an agent id alone, with no workspace, so it counts as free, and
    // while idle it can be moved.
    EXPECT_TRUE(isFree(chat));
    EXPECT_TRUE(isMovable(chat));
    EXPECT_EQ(chat.activity, AgentActivity::Idle);

    live->call("sessionPrompt", json::Value::object({{"sessionId", chat.id},
                                                     {"content", encodeRecord(std::vector<PromptContent>{
                                                                     mg_proto::domain::prompt::Text{"a question"}})}}));
    // Every version of the chat the host announces reads; the last one after the turn is idle again.
    auto turnEnded = decodeRecord<JournalItem>(live->event("journalAppended", [&](const json::Value& d) {
        const auto* body = d.find("body");
        return hasText(d, "sessionId", chat.id) && body && hasText(*body, "kind", "turnEnded");
    }));
    EXPECT_TRUE(std::holds_alternative<mg_proto::domain::journal::TurnEnded>(turnEnded.body));
    std::optional<AgentSession> working, usage;
    for (const auto& e : live->events) {
        if (e.name() != "sessionChanged") continue;
        // Decoded before the id is compared, so a sessionChanged event of any chat in the suite
        // that cannot be read fails here.
        auto s = decodeRecord<AgentSession>(e.data());
        if (s.id != chat.id) continue;
        // Keeps the first version seen at work; usage on the next line is overwritten each time
        // and ends as the latest.
        if (s.activity == AgentActivity::Working && !working) working = s;
        if (s.usage) usage = s;
    }
    ASSERT_TRUE(working);
    EXPECT_FALSE(isMovable(*working));
    EXPECT_EQ(stateIcon(*working), StateIcon::doing);
    EXPECT_EQ(sessionAlert(AgentActivity::Working, AgentActivity::Idle), SessionAlert::finished);
    ASSERT_TRUE(usage);
    // The script reports 150 used of 1000, so 150 / 1000 = 0.15.
    EXPECT_DOUBLE_EQ(fraction(*usage->usage), 0.15);

    // Kept in a variable because find() returns a pointer into it that is used over several
    // statements; on a temporary it would dangle.
    const auto commandsChanged = live->event("sessionCommandsChanged");
    ASSERT_NE(commandsChanged.find("commands"), nullptr);
    auto commands = decodeRecord<std::vector<AvailableCommand>>(*commandsChanged.find("commands"));
    ASSERT_EQ(commands.size(), 1u);
    // The script nests the hint under "input"; the app's record holds it directly on the command.
    EXPECT_EQ(commands[0].hint, std::optional<std::string>("what to look at"));
    EXPECT_EQ(decodeRecord<std::vector<AvailableCommand>>(live->call("sessionCommands", json::Value::object({{"sessionId", chat.id}}))),
              commands);

    auto sessions = decodeRecord<std::vector<AgentSession>>(live->call("sessionsList"));
    auto listed = std::find_if(sessions.begin(), sessions.end(), [&](const auto& s) { return s.id == chat.id; });
    ASSERT_NE(listed, sessions.end());
    ASSERT_EQ(listed->modes.size(), 2u);
    EXPECT_EQ(listed->modeId, std::optional<std::string>("code"));
    // The script's models arrive as a single config option: the current id "sonnet" is shown by
    // its name "Sonnet", and the two models are its choices.
    ASSERT_EQ(listed->configOptions.size(), 1u);
    EXPECT_EQ(currentName(listed->configOptions[0]), "Sonnet");
    EXPECT_EQ(choices(listed->configOptions[0]).size(), 2u);
    EXPECT_EQ(listed->configOptions[0].options[0].description, std::optional<std::string>("fast"));

    auto page = decodeRecord<JournalPage>(live->call("sessionJournal", json::Value::object({{"sessionId", chat.id}})));
    ASSERT_FALSE(page.items.empty());
    EXPECT_TRUE(std::holds_alternative<mg_proto::domain::journal::UserPrompt>(page.items.front().body));
    // The turn's end is the last entry, equal to the one announced by event. This holds because
    // the chat is prompted once; a second prompt before this point would add entries after it.
    EXPECT_EQ(page.items.back(), turnEnded);
    for (const auto& item : page.items) // every entry reads back as it was written
        EXPECT_EQ(decodeRecord<JournalItem>(encodeRecord(item)), item);

    // "answer" stands in the agent's scripted reply and not in the prompt "a question", so a hit
    // shows that the agent's text is searched.
    auto hits = decodeRecord<ChatSearchPage>(live->call("chatSearch", json::Value::object({{"query", "answer"}, {"offset", 0}, {"limit", 10}})));
    ASSERT_FALSE(hits.hits.empty());
    EXPECT_EQ(hits.hits[0].sessionId, chat.id);

    // A draft as this app writes it comes back on the chat, recognisably its own.
    ChatDraft draft{"half a thought", {}, {}, localAuthor()};
    live->call("sessionSetDraft", json::Value::object({{"sessionId", chat.id}, {"draft", encodeRecord(draft)}}));
    // The chat has been announced many times without a draft, so the matcher waits for the version
    // that has one.
    auto drafted = decodeRecord<AgentSession>(live->event("sessionChanged", [&](const json::Value& d) {
        const auto* dr = d.find("draft");
        return hasText(d, "id", chat.id) && dr && !dr->is_null();
    }));
    EXPECT_EQ(drafted.draft, draft);

    if (live->callIfServed("inboxSend", json::Value::object({{"sessionId", chat.id}, {"body", "\n  first line  \nsecond"}}))) {
        auto message = decodeRecord<InboxMessage>(live->event("inboxMessageChanged"));
        // The body starts with an empty line and pads the next with spaces. The headline skips the
        // first and trims the second, giving "first line".
        EXPECT_EQ(headline(message), "first line");
        EXPECT_EQ(decodeRecord<std::vector<InboxMessage>>(live->call("inboxList")), std::vector{message});
    }

    auto created = live->callIfServed("terminalCreate", json::Value::object({{"title", "Shell"}, {"cols", 80}, {"rows", 24}}));
    // Ends the test as passed, so a check that does not need terminals belongs above this line.
    if (!created) return;
    auto terminal = decodeRecord<TerminalInfo>(*created);
    EXPECT_EQ(tabTitle(terminal), QStringLiteral("Shell ") + QString::number(terminal.id));
    EXPECT_EQ(decodeRecord<std::vector<TerminalInfo>>(live->call("terminalsList")).size(), 1u);
    auto output = decodeRecord<TerminalOutput>(live->call(
        "terminalWait", json::Value::object({{"terminalId", terminal.id}, {"after", 0}, {"quietMs", 100}, {"untilPrompt", false}, {"timeoutSecs", 5}, {"screen", false}})));
    // A wait says why it came back; the plain read below did not wait, so it has no reason.
    EXPECT_TRUE(output.reason.has_value());
    auto read = decodeRecord<TerminalOutput>(live->call("terminalRead", json::Value::object({{"terminalId", terminal.id}, {"screen", false}})));
    EXPECT_EQ(read.reason, std::nullopt);
}

TEST_F(LiveHost, AttachmentsAndTheirChunks) {
    auto created = live->callIfServed(
        "attachmentCreate", json::Value::object({{"name", "clip.mp4"}, {"mimeType", "video/mp4"}, {"size", 0},
                                                 {"videoSize", encodeRecord(MediaSize{1080, 1920})}}));
    // Unlike the partial checks in the other tests, nothing here can run without attachments, so
    // the whole test is reported as skipped.
    if (!created) GTEST_SKIP() << "attachments are not served by this build of the host";
    auto attachment = decodeRecord<Attachment>(*created);
    EXPECT_EQ(attachment.videoSize, (MediaSize{1080, 1920}));
    auto chunk = decodeRecord<AttachmentChunk>(
        live->call("attachmentRead", json::Value::object({{"attachmentId", attachment.id}, {"offset", 0}, {"length", 16}})));
    // The attachment was created with size 0, so the first read, though it asks for 16 bytes,
    // already reports the end.
    EXPECT_TRUE(chunk.eof);
    EXPECT_EQ(chunk.size, 0u);
}

} } // namespace
} // namespace mgkit
