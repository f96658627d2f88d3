/*
 * Gives each test its own daemon and drives it through one client, with helpers that send a
 * request and turn the JSON answer into domain types. What the agents received takes another way
 * back: their processes write log files into the temporary directory, and the reading helpers
 * parse these by chat id. The constructor sets up the project and the default agent before a test
 * body can create a chat. Agents run in their own time, so tests poll with eventually() before
 * they rely on a log or a chat's state.
 */
#pragma once
// The orchestration tests' set-up: a real daemon whose default agent is the scripted ACP agent,
// one git project, and a log per chat of what that chat's agent received.
#include "../acp/agent.hpp"
#include "../rpc/client.hpp"
#include "../workspaces/repo.hpp"

#include <fstream>

#include "mg_proto/domain/delegation.hpp"
#include "mg_proto/domain/session.hpp"
#include "mg_proto/messages/request.hpp"
#include "mgd/agents/report_queue.hpp"

namespace mgd::orchestration_testing {

namespace dom = mg_proto::domain;
namespace req = mg_proto::messages::requests;
namespace json = mg_proto::json;
namespace fs = std::filesystem;
using rpc_testing::Client;
using rpc_testing::Host;
using rpc_testing::Request;
using K = mg_proto::messages::RequestKind;
using workspaces_testing::eventually;
using workspaces_testing::host_store;

// With no arguments beyond the responsibility this is an inbox role. A null responsibility is
// allowed and is listed as (general).
inline dom::OrchestratorRole role(std::optional<std::string> responsibility, dom::Intake intake = dom::InboxIntake{},
                                  dom::Rollover rollover = {100000, dom::RolloverMode::Fork, false}) {
    return dom::OrchestratorRole{std::move(responsibility), std::nullopt, std::move(intake), rollover};
}

class Orchestration : public ::testing::Test {
protected:
    // Members are initialised before this body runs, so the host and client are ready when the
    // project is added. The default agent's name must match the id that agent() registers by
    // default.
    explicit Orchestration(std::vector<std::string> env = {}) : host({"--default-agent", "scripted"}, std::move(env)) {
        repo = workspaces_testing::make_repo(dir.path(), "shop");
        project = workspaces_testing::add_project(client, repo);
        // Picks the main workspace of this project. If none matched, main_ws would stay
        // default-constructed and its id would name no workspace.
        for (const auto& w : workspaces_testing::list_workspaces(client))
            if (w.projectId == project.id && w.isMain)
                main_ws = w;
        agent(R"({"turns": [[{"text": "Done: the work is finished."}]]})");
    }

    // Registers an agent that plays `script` (JSON text) as the custom provider `id`; every chat of
    // it logs into <chat id>.log. Unless `resumable` is false it can load its sessions, so a
    // restarted chat goes on.
    void agent(const std::string& script, const std::string& id = "scripted", bool resumable = true) {
        auto value = json::parse(script);
        // The script must be a JSON object without its own "initialize" entry, because one is
        // appended here to declare whether sessions can be loaded.
        value.as_object().emplace_back("initialize",
                                       json::parse(R"({"agentCapabilities": {"loadSession": )" +
                                                   std::string(resumable ? "true" : "false") + "}}"));
        // The file is named after the provider, so a second call with the same id overwrites the
        // first script.
        fs::path file = dir / (id + ".json");
        std::ofstream(file) << json::to_text(value);
        // {session} is passed on literally and becomes the chat's id when the agent is launched.
        // log() builds the same name, so the two must change together.
        std::vector<std::string> args{testing::agent_script().string(), file.string(), (dir / "{session}.log").string()};
        dom::ProviderConfig config{id, "Scripted " + id, true, testing::node_binary(), args, {}};
        client.call(Request::make<K::ProviderSet>(req::ProviderSet{config}));
    }

    dom::AgentSession create(const std::optional<std::string>& workspace, const std::string& agent_id = "scripted") {
        return json::from_value<dom::AgentSession>(
            client.call(Request::make<K::SessionCreate>(req::SessionCreate{workspace, agent_id, std::nullopt})));
    }
    // Returns with the daemon's answer and does not wait for the turn to end. Wait for idle()
    // together with prompts() before checking results.
    void prompt(const std::string& chat, const std::string& text) {
        client.call(Request::make<K::SessionPrompt>(req::SessionPrompt{chat, {dom::prompt::Text{text}}}));
    }
    // A null role is passed on as it is, so the request carries no role for the workspace.
    dom::Workspace set_role(const std::string& workspace, std::optional<dom::OrchestratorRole> r,
                            std::optional<std::string> by = std::nullopt) {
        return json::from_value<dom::Workspace>(client.call(role_request(workspace, std::move(r), std::move(by))));
    }
    // Only builds the request, so a test can hand it to client.failure() when it expects an error,
    // while set_role() expects success.
    static Request role_request(const std::string& workspace, std::optional<dom::OrchestratorRole> r,
                                std::optional<std::string> by = std::nullopt) {
        return Request::make<K::WorkspaceSetOrchestratorRole>(
            req::WorkspaceSetOrchestratorRole{workspace, std::move(r), std::move(by)});
    }
    // Takes the project id as an argument so that a test can name an unknown project. delegate()
    // fills in the fixture's own.
    static Request delegate_request(const std::string& project_id, const std::string& text,
                                    std::optional<std::string> to = std::nullopt,
                                    std::optional<dom::RequestOrigin> origin = std::nullopt) {
        return Request::make<K::ProjectDelegate>(req::ProjectDelegate{project_id, text, std::move(to), std::move(origin)});
    }
    dom::Delegation delegate(const std::string& text, std::optional<std::string> to = std::nullopt,
                             std::optional<dom::RequestOrigin> origin = std::nullopt) {
        auto v = client.call(delegate_request(project.id, text, std::move(to), std::move(origin)));
        // The answer must hold all three fields, since the results of find() are dereferenced
        // without a check.
        return dom::Delegation{json::from_value<dom::Workspace>(*v.find("workspace")),
                               json::from_value<dom::AgentSession>(*v.find("session")),
                               v.find("newWorkspace")->as_bool()};
    }

    std::vector<dom::AgentSession> chats() {
        return json::from_value<std::vector<dom::AgentSession>>(client.call(Request::make<K::SessionsList>()));
    }
    // Asks the daemon for the whole list each time and returns a copy. Call it again to see a
    // later state.
    std::optional<dom::AgentSession> chat(const std::string& id) {
        for (auto& c : chats())
            if (c.id == id)
                return c;
        return std::nullopt;
    }
    std::optional<dom::Workspace> workspace(const std::string& id) {
        for (auto& w : workspaces_testing::list_workspaces(client))
            if (w.id == id)
                return w;
        return std::nullopt;
    }

    // Every line the chat's agents logged, parsed.
    std::vector<json::Value> log(const std::string& chat_id) { return mgd::testing::read_agent_log(dir / (chat_id + ".log")); }
    // How often an agent process started for the chat.
    std::size_t starts(const std::string& chat_id) {
        std::size_t n = 0;
        // The comparison is a bool and adds 1 for each matching entry.
        for (const auto& entry : log(chat_id))
            n += entry.find("event")->as_string() == "start";
        return n;
    }
    // The text blocks of each prompt the chat's agents received, in order, without the host's
    // context block.
    std::vector<std::vector<std::string>> prompts(const std::string& chat_id) {
        std::vector<std::vector<std::string>> out;
        for (const auto& entry : log(chat_id)) {
            if (entry.find("event")->as_string() != "session/prompt")
                continue;
            std::vector<std::string> texts;
            for (const auto& block : entry.find("params")->find("prompt")->as_array())
                if (block.find("type")->as_string() == "text" &&
                    !block.find("text")->as_string().starts_with("<mossygecko-context>"))
                    texts.push_back(block.find("text")->as_string());
            // A prompt whose texts were all left out still adds an empty list, so size() counts
            // the prompts received. Callers that use front() on an inner list need to know it has
            // a text.
            out.push_back(std::move(texts));
        }
        return out;
    }
    // The last report the chat's agents were sent; "" before the first.
    std::string last_report(const std::string& chat_id) {
        // Later matches overwrite earlier ones and the log is in order of arrival, so the last
        // report remains.
        std::string report;
        for (const auto& p : prompts(chat_id))
            for (const auto& t : p)
                if (t.starts_with("[mossy.gecko report: chat \""))
                    report = t;
        return report;
    }
    // Whether any line the chat's agents received contains `text`.
    bool received(const std::string& chat_id, const std::string& text) {
        // Searches the logged line as a whole and not the separated texts, so it also finds what
        // prompts() leaves out, such as the context block.
        for (const auto& entry : log(chat_id))
            if (entry.find("event")->as_string() == "received" &&
                entry.find("line")->as_string().find(text) != std::string::npos)
                return true;
        return false;
    }
    // The notices journaled into the chat.
    std::vector<std::string> notices(const std::string& chat_id) {
        std::vector<std::string> out;
        auto store = host_store(host);
        // Reads the one page that journal_page returns without a cursor. Entries that are not
        // updates, or whose sessionUpdate is not the string "notice", are skipped.
        for (const auto& item : store.journal_page(chat_id, std::nullopt).items)
            if (const auto* u = std::get_if<dom::journal::Update>(&item.body))
                if (const auto* kind = u->update.find("sessionUpdate");
                    kind && kind->is_string() && kind->as_string() == "notice")
                    out.push_back(u->update.find("message")->as_string());
        return out;
    }
    bool has_notice(const std::string& chat_id, const std::string& text) {
        auto all = notices(chat_id);
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    bool idle(const std::string& chat_id) {
        auto c = chat(chat_id);
        // Queued prompts count as work to come, so a chat between two turns is not idle. An
        // unknown chat gives false, but a new chat that was never prompted can give true.
        return c && c->activity == dom::AgentActivity::Idle && c->queuedPrompts.empty();
    }
    std::string host_name() {
        // Read from the file the daemon writes into its data folder, so the tests do not depend on
        // the name of the machine.
        return json::parse(workspaces_testing::read_file(host.data() / "local-pairing.json")).find("hostName")->as_string();
    }

    // Declared first and so destroyed last: the agents' scripts and logs live here, and the host
    // has to be gone before the folder is.
    testing::TempDir dir;
    Host host;
    // Needs the running host and its token, so it must stay declared after host. It is also
    // destroyed before it.
    Client client{host, host.token()};
    fs::path repo;
    dom::Project project;
    dom::Workspace main_ws;
};

} // namespace mgd::orchestration_testing
