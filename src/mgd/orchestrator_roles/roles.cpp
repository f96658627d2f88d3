/*
 * Keeps the orchestrator role of a workspace and what follows from it. set cleans and checks a
 * role against the others that orchestrators finds in the project, then stores it on the
 * workspace. system_note turns the stored role into text for the agent of a flagged chat, and
 * forget_intake repairs roles that name a certain chat as their intake. The workspace record is
 * the one place the role is kept, so the functions read it from the store each time.
 */
#include "mgd/orchestrator_roles/roles.hpp"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "mg_proto/domain/project.hpp"
#include "mg_proto/domain/usage.hpp"
#include "mgd/app/app.hpp"
#include "mgd/orchestrator_roles/orchestrator_flag.hpp"
#include "mgd/projects/names.hpp"
#include "mgd/projects/projects.hpp"

namespace mgd::orchestrator_roles {

namespace dom = mg_proto::domain;
using store::Table;

namespace {

// Makes blank text the same as no text, so later code can take a present value as having content.
std::optional<std::string> trimmed_or_none(const std::optional<std::string>& s) {
    if (!s)
        return std::nullopt;
    auto t = projects::trim_space(*s);
    if (t.empty())
        return std::nullopt;
    return t;
}

// The responsibility as two roles compare it; none for a general orchestrator.
std::optional<std::string> responsibility_key(const dom::OrchestratorRole& role) {
    auto t = trimmed_or_none(role.responsibility);
    // Lowercased so that "Docs" and " docs " count as one responsibility. The lambda takes
    // unsigned char because tolower is undefined for negative char values.
    if (t)
        std::transform(t->begin(), t->end(), t->begin(), [](unsigned char c) { return std::tolower(c); });
    return t;
}

} // namespace

// Worded to follow "is" or "already is" in notices and errors. An empty role and a role without
// responsibility are different cases: none at all, and a general one.
std::string role_label(const std::optional<dom::OrchestratorRole>& role) {
    if (!role)
        return "no orchestrator";
    if (!role->responsibility)
        return "a general orchestrator";
    return "an orchestrator: " + *role->responsibility;
}

// Every check on the role comes before the save, so a refused role leaves the stored one as it
// was. Passing none clears the role and skips the checks.
dom::Workspace set(app::App& app, std::string_view workspace_id, std::optional<dom::OrchestratorRole> role,
                   const std::optional<std::string>& by_chat_id) {
    auto workspace = app.store.require<dom::Workspace>(Table::Workspaces, workspace_id);
    if (role) {
        role->responsibility = trimmed_or_none(role->responsibility);
        role->instructions = trimmed_or_none(role->instructions);
        // The intake chat must belong to this workspace, since intake later takes it by id without
        // comparing workspaces.
        if (const auto* chat_intake = std::get_if<dom::ChatIntake>(&role->intake)) {
            auto chat = app.store.require<dom::AgentSession>(Table::Sessions, chat_intake->sessionId);
            if (chat.workspaceId != workspace.id)
                throw std::runtime_error("chat " + chat_intake->sessionId + " is not in " + workspace.title());
        }
        // Both bounds are themselves allowed.
        if (role->rollover.atTokens < min_rollover_tokens || role->rollover.atTokens > max_rollover_tokens)
            throw std::runtime_error("the rollover threshold must be between " + dom::tokens_label(min_rollover_tokens) +
                                     " and " + dom::tokens_label(max_rollover_tokens));
        // Two absent keys compare equal, so a project can have one general orchestrator besides
        // those with distinct responsibilities.
        auto key = responsibility_key(*role);
        for (const auto& other : orchestrators(app, workspace.projectId)) {
            // Without this skip a workspace would clash with its own stored role, and changing
            // only its instructions or threshold would be refused.
            if (other.id == workspace.id)
                continue;
            if (responsibility_key(*other.orchestratorRole) == key)
                throw std::runtime_error(other.title() + " already is " + role_label(other.orchestratorRole) +
                                         "; give this one another responsibility or change that one");
        }
    }
    // Copied rather than moved, because the role is read again below for the flag and the notice.
    workspace.orchestratorRole = role;
    app.save_workspace(workspace);
    if (by_chat_id) {
        auto chat = app.store.require<dom::AgentSession>(Table::Sessions, *by_chat_id);
        // The calling chat becomes an orchestrator only when it sits in the workspace that got the
        // role; a chat elsewhere just gets the notice. Clearing a role leaves the chat's flag
        // alone.
        if (chat.workspaceId == workspace.id && role)
            set_orchestrator(app, chat.id, true);
        app.sessions.notice(app, chat.id, workspace.title() + " is " + role_label(role));
    }
    return workspace;
}

std::vector<dom::Workspace> orchestrators(app::App& app, std::string_view project_id) {
    std::vector<dom::Workspace> out;
    for (auto& w : app.store.all<dom::Workspace>(Table::Workspaces))
        if (w.projectId == project_id && w.orchestratorRole)
            out.push_back(std::move(w));
    // Stable, so workspaces with equal titles keep their store order, which also settles which of
    // them delegate finds by title.
    std::stable_sort(out.begin(), out.end(),
                     [](const dom::Workspace& a, const dom::Workspace& b) { return a.title() < b.title(); });
    return out;
}

std::optional<std::string> system_note(app::App& app, const dom::AgentSession& chat) {
    // The chat's flag and the workspace's role are both needed: a plain chat in an orchestrator
    // workspace gets no note, nor does a flagged chat in a workspace without a role.
    if (!chat.orchestrator || !chat.workspaceId)
        return std::nullopt;
    auto workspace = app.store.require<dom::Workspace>(Table::Workspaces, *chat.workspaceId);
    if (!workspace.orchestratorRole)
        return std::nullopt;
    const auto& role = *workspace.orchestratorRole;
    auto project = app.store.require<dom::Project>(Table::Projects, workspace.projectId);
    std::string label = projects::message_name(project);
    std::string role_text = role.responsibility
                                ? "an orchestrator of " + label + " responsible for: " + *role.responsibility
                                : "a general orchestrator of " + label;
    std::string at = dom::tokens_label(role.rollover.atTokens);
    // A string copy, because the title constant may not be joined to strings with the plus
    // operator as a view.
    std::string panel(notes_panel_title);
    std::string rollover_text;
    // The agent learns from this text what will survive a rollover, so each case has to agree with
    // what its mode really carries over.
    switch (role.rollover.mode) {
    case dom::RolloverMode::Fork:
        rollover_text = "At " + at +
                        " of context, the host continues this chat in a new chat that gets the conversation, this "
                        "orchestrator prompt, a ledger of the workspaces it orchestrates and the text of this chat's "
                        "panel \"" +
                        panel + "\", which moves to it.";
        break;
    case dom::RolloverMode::Fresh:
        rollover_text = "At " + at +
                        " of context, the host continues this chat in a fresh chat that only gets this orchestrator "
                        "prompt, a ledger of the workspaces it orchestrates and the text of this chat's panel \"" +
                        panel + "\", which moves to it.";
        break;
    case dom::RolloverMode::Compact:
        rollover_text = "At " + at + " of context, the host compacts this chat's conversation.";
        break;
    }
    std::string state_text = rollover_text +
                             " Keep your state there: create that panel for this chat (`mg panel create --title \"" +
                             panel +
                             "\" --purpose \xE2\x80\xA6`, without `--workspace`) and keep it current after every step "
                             "with the open requests and who asked, decisions, delegated work and next steps.";
    // The user's words go last, under their own heading, which is left out with them when there
    // are none.
    std::string instructions_text =
        role.instructions ? "\n\nThe user's instructions for this orchestrator:\n" + *role.instructions : "";
    return "This chat runs in workspace " + workspace.title() + ", " + role_text +
           ". Other chats send it requests (`mg project delegate`) under a header naming the requesting chat: do the "
           "work in this area, delegating to orchestrated branches, then report back to that chat with `mg chat "
           "send`.\n\n" +
           state_text + instructions_text;
}

// Searches the workspaces for the chat's id in their roles. Left in place, the id of a chat that
// is gone would make intake throw for each request; as an inbox intake, the next request finds or
// creates an inbox chat.
void forget_intake(app::App& app, std::string_view chat_id) {
    for (auto& w : app.store.all<dom::Workspace>(Table::Workspaces)) {
        if (!w.orchestratorRole)
            continue;
        // Null for the other kinds of intake, which name no chat and need no change.
        const auto* intake = std::get_if<dom::ChatIntake>(&w.orchestratorRole->intake);
        if (!intake || intake->sessionId != chat_id)
            continue;
        // This assignment destroys the value the intake pointer refers to, so the pointer must not
        // be used after it.
        w.orchestratorRole->intake = dom::InboxIntake{};
        app.save_workspace(w);
    }
}

} // namespace mgd::orchestrator_roles
