/*
 * Moves an orchestrator chat on once its recorded usage reaches its role's threshold. roll_over
 * does the work: below the threshold it hands back what it was given, in compact mode it prompts
 * the same chat, and otherwise it opens a successor and records the link in the Successors table
 * before moving the intake, the orchestrated workspaces, the held reports and the notes panel.
 * report_handover puts its own conditions in front of that step, and current_successor follows the
 * recorded links to find where a chat's work went.
 */
#include "mgd/orchestrator_roles/rollover.hpp"

#include <limits>

#include "mg_proto/domain/usage.hpp"
#include "mgd/agents/report_queue.hpp"
#include "mgd/app/app.hpp"
#include "mgd/orchestration/orchestration.hpp"
#include "mgd/orchestrator_roles/requests.hpp"
#include "mgd/orchestrator_roles/roles.hpp"
#include "mgd/panels/store.hpp"
#include "mgd/panels/text.hpp"

namespace mgd::orchestrator_roles {

namespace dom = mg_proto::domain;
using store::Table;

namespace {

// The comparison is inclusive: with atTokens at 20000, a chat at 19999 stays and one at 20000 is
// due.
bool rollover_due(const dom::AgentSession& chat, const dom::OrchestratorRole& role) {
    return chat.usage && chat.usage->used >= role.rollover.atTokens;
}

} // namespace

std::string successor_title(const std::string& title) {
    // Only the text after the last space is tried as a number. A title without a space gets " 2"
    // even when it is a number itself: "7" becomes "7 2".
    auto space = title.rfind(' ');
    if (space != std::string::npos)
        if (auto n = decimal_u32(std::string_view(title).substr(space + 1));
            n && *n < std::numeric_limits<std::uint32_t>::max())
            return title.substr(0, space) + " " + std::to_string(*n + 1);
    // A number at the 32-bit maximum also ends here, since adding one would wrap to 0: "A
    // 4294967295" becomes "A 4294967295 2".
    return title + " 2";
}

Handover roll_over(app::App& app, const dom::Workspace& workspace, const dom::AgentSession& chat) {
    // A copy, so the mode and the intake examined below stay those at entry although the workspace
    // may be read again further down.
    dom::OrchestratorRole role = *workspace.orchestratorRole;
    if (!rollover_due(chat, role))
        return Handover{workspace, chat, std::nullopt};
    // Usage has a value here, as rollover_due was true. The label is taken now so that the notices
    // quote the figure that set off the rollover.
    std::string label = dom::tokens_label(chat.usage->used);

    if (role.rollover.mode == dom::RolloverMode::Compact) {
        app.sessions.notice(app, chat.id, "Compacting at " + label);
        app.sessions.prompt(app, chat.id, {dom::prompt::Text{"/compact"}});
        // Read again, because the caller's copy predates the prompt. The chat stays the same one,
        // so there is nothing to introduce.
        return Handover{workspace, app.store.require<dom::AgentSession>(Table::Sessions, chat.id), std::nullopt};
    }

    // Compact has returned already, so what is left opens a new chat, with this flag telling Fork
    // apart.
    bool carry = role.rollover.mode == dom::RolloverMode::Fork;
    auto successor = app.sessions.continue_in_new_chat(app, chat.id, successor_title(chat.title), carry);
    // Recorded before anything else moves: from here on traffic for the old chat finds the new one,
    // and a failure below never leaves the work with two orchestrators.
    app.store.put(Table::Successors, chat.id, successor.id);
    app.sessions.notice(app, chat.id, "Continued in " + successor.title + " at " + label);
    if (role.rollover.archivePrevious)
        app.sessions.archive(app, chat.id);
    app.sessions.notice(app, successor.id, "Continues " + chat.title + " from " + label);

    // Stays the caller's copy unless the intake names the old chat. In that case the stored
    // workspace is read again and only its intake replaced, so that saving does not write older
    // fields back.
    dom::Workspace stored = workspace;
    if (auto* intake = std::get_if<dom::ChatIntake>(&role.intake); intake && intake->sessionId == chat.id) {
        stored = app.store.require<dom::Workspace>(Table::Workspaces, workspace.id);
        stored.orchestratorRole->intake = dom::ChatIntake{successor.id};
        app.save_workspace(stored);
    }
    auto moved = orchestration::transfer(app, chat.id, successor.id);
    agents::report_queue::hand_over(app, chat.id, successor.id);

    std::vector<std::string> parts;
    if (auto note = system_note(app, successor))
        parts.push_back("[Your orchestrator role, carried over from the previous chat:]\n" + *note);
    if (auto l = orchestration::ledger(app, moved))
        parts.push_back(std::move(*l));
    if (auto notes = hand_over_notes(app, chat, successor))
        parts.push_back(std::move(*notes));
    // Parts are joined by a blank line. Without parts this is an empty string, not none, so an
    // introduction that has a value marks a new successor.
    std::string introduction;
    for (const auto& p : parts)
        introduction += (introduction.empty() ? "" : "\n\n") + p;
    return Handover{stored, successor, std::move(introduction)};
}

std::optional<std::string> hand_over_notes(app::App& app, const dom::AgentSession& old_chat,
                                           const dom::AgentSession& successor) {
    std::optional<panels::AgentPanel> newest;
    for (auto& p : panels::all(app)) {
        const auto* scope = std::get_if<mg_proto::panel::ChatScope>(&p.scope);
        if (!scope || scope->sessionId != old_chat.id || p.title != notes_panel_title)
            continue;
        // With equal times the panel that comes later in the list wins. Older panels with the same
        // title stay with the old chat.
        if (!newest || p.updatedAt >= newest->updatedAt)
            newest = std::move(p);
    }
    if (!newest)
        return std::nullopt;
    // The successor becomes the owner first and then the scope follows; the text returned comes
    // from the panel as set_scope left it.
    panels::adopt(app, newest->id, successor.id);
    auto moved = panels::set_scope(app, newest->id, mg_proto::panel::ChatScope{successor.id});
    return "[Your orchestrator notes, from the panel \"" + std::string(notes_panel_title) + "\" (" + moved.id +
           "), which you now own; keep it current.]\n" + panels::body_text(moved.body);
}

std::optional<Handover> report_handover(app::App& app, std::string_view chat_id) {
    auto chat = app.store.require<dom::AgentSession>(Table::Sessions, chat_id);
    if (!chat.workspaceId)
        return std::nullopt;
    auto workspace = app.store.require<dom::Workspace>(Table::Workspaces, *chat.workspaceId);
    if (!workspace.orchestratorRole || !chat.orchestrator || dom::is_busy(chat))
        return std::nullopt;
    // A result does not mean that a rollover took place: below the threshold it holds the same
    // chat and no introduction.
    return roll_over(app, workspace, chat);
}

std::optional<dom::AgentSession> current_successor(app::App& app, std::string_view chat_id) {
    std::optional<dom::AgentSession> result;
    std::string id(chat_id);
    // A chain cannot be longer than the table; a damaged one that loops ends there too.
    for (std::size_t hops = 0, most = app.store.all_texts(Table::Successors).size(); hops < most; ++hops) {
        auto next = app.store.get<std::string>(Table::Successors, id);
        if (!next)
            break;
        // A link to a deleted chat ends the walk with the last one found: for A to B to C with C
        // gone, the result is B.
        auto chat = app.store.get<dom::AgentSession>(Table::Sessions, *next);
        if (!chat)
            break;
        // Copied before the move below, which may empty the chat's strings.
        id = chat->id;
        result = std::move(chat);
    }
    return result;
}

} // namespace mgd::orchestrator_roles
