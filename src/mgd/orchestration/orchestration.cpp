/*
 * Stores which chat orchestrates a workspace in the workspace record itself, and turns a chat's
 * change into a message for the chat named there. set, release_all and transfer rewrite that link
 * and save the workspace; ledger describes moved workspaces to the chat that takes them over.
 * report goes from the reporting chat to its workspace, reads the link, builds its text from the
 * journal and lets the rollover code pick another receiver. The message is then sent, or queued
 * while the receiver is held by its session limit.
 */
#include "mgd/orchestration/orchestration.hpp"

#include <stdexcept>

#include "mg_proto/replies.hpp"
#include "mgd/agents/report_queue.hpp"
#include "mgd/app/app.hpp"
#include "mgd/app/status.hpp"
#include "mgd/orchestrator_roles/rollover.hpp" // a rolled-over orchestrator's reports go to its successor

namespace mgd::orchestration {

namespace dom = mg_proto::domain;
using store::Table;

namespace {

// Completes the sentence in the report's header. Without a default label a compiler can point out
// a kind added later; Failed leaves the switch for the last return, so every path yields text.
std::string_view phrase(ReportKind kind) {
    switch (kind) {
    case ReportKind::NeedsInput: return "needs input";
    case ReportKind::Finished: return "finished its turn";
    case ReportKind::Failed: break;
    }
    return "stopped with an error";
}

// Stands alone in the one-line summary, unlike phrase, which continues a sentence.
std::string summary_of(ReportKind kind, const std::string& title) {
    switch (kind) {
    case ReportKind::NeedsInput: return title + " needs your input";
    case ReportKind::Finished: return title + " finished";
    case ReportKind::Failed: break;
    }
    return title + " stopped with an error";
}

std::string without_leading_space(const std::string& s) {
    auto first = s.find_first_not_of(" \t\n\r\f\v");
    return first == std::string::npos ? std::string() : s.substr(first);
}

// The chat's last reply with what still waits on an answer; for a failure, its last error too.
std::string report_text(app::App& app, const dom::AgentSession& chat, ReportKind kind) {
    // The reply's last chunks may still be on their way to the store.
    app.journal_writer.flush();
    auto page = app.store.journal_page(chat.id, std::nullopt);
    std::string text = mg_proto::replies::reply_with_open_prompt(page.items);
    if (kind == ReportKind::Failed && !page.items.empty())
        for (auto it = page.items.rbegin(); it != page.items.rend(); ++it)
            if (const auto* error = std::get_if<dom::journal::Error>(&it->body)) {
                // With no reply text the joined string would begin with the blank lines, so they
                // are stripped: an empty reply and the message "timeout" give "[Error] timeout".
                text = without_leading_space(text + "\n\n[Error] " + error->message);
                break;
            }
    return text;
}

} // namespace

// report dereferences workspaceId on the strength of this check, so the workspace condition must
// stay part of it.
bool takes_part(const dom::AgentSession& chat) { return chat.workspaceId && !chat.friend_ && !chat.scheduleId; }

dom::Workspace set(app::App& app, std::string_view workspace_id, const std::optional<std::string>& chat_id) {
    auto workspace = app.store.require<dom::Workspace>(Table::Workspaces, workspace_id);
    // Both refusals, for an unknown chat and for one of this workspace, come before the first
    // write, so a failed call leaves the old link in place.
    if (chat_id) {
        auto chat = app.store.require<dom::AgentSession>(Table::Sessions, *chat_id);
        if (chat.workspaceId == workspace.id)
            throw std::runtime_error("a chat cannot orchestrate its own workspace " + workspace.title());
    }
    // Read before it is overwritten: the chat that loses the workspace needs its status refreshed
    // as well.
    auto previous = workspace.orchestratorSessionId;
    workspace.orchestratorSessionId = chat_id;
    // Saved before the refreshes, which get only a chat id and not this changed copy.
    app.save_workspace(workspace);
    if (previous)
        app::status::refresh_orchestrator(app, *previous);
    if (chat_id)
        app::status::refresh_orchestrator(app, *chat_id);
    return workspace;
}

// The link lies on the workspace, so all workspaces are searched; one chat may orchestrate
// several. The status is refreshed once, after the last save, even when no link matched.
void release_all(app::App& app, std::string_view chat_id) {
    for (auto& w : app.store.all<dom::Workspace>(Table::Workspaces))
        if (w.orchestratorSessionId == chat_id) {
            w.orchestratorSessionId.reset();
            app.save_workspace(w);
        }
    app::status::refresh_orchestrator(app, chat_id);
}

std::vector<dom::Workspace> transfer(app::App& app, std::string_view old_id, std::string_view new_id) {
    std::vector<dom::Workspace> moved;
    for (auto& w : app.store.all<dom::Workspace>(Table::Workspaces))
        if (w.orchestratorSessionId == old_id) {
            w.orchestratorSessionId = std::string(new_id);
            // Saving comes before the move into the result, which empties w.
            app.save_workspace(w);
            moved.push_back(std::move(w));
        }
    return moved;
}

std::optional<std::string> ledger(app::App& app, const std::vector<dom::Workspace>& workspaces) {
    if (workspaces.empty())
        return std::nullopt;
    // Loaded once for all the workspaces rather than once for each.
    auto chats = app.store.all<dom::AgentSession>(Table::Sessions);
    std::string out =
        "[You now orchestrate these workspaces, which the previous chat orchestrated; the host reports their chats to "
        "you.]";
    for (const auto& w : workspaces) {
        std::string line = "- " + w.title() + " (" + w.id + "), " + json_label(w.status) + ": ";
        bool first = true;
        for (const auto& c : chats) {
            // Lists just the chats whose changes report would pass on, so the ledger matches what
            // the new orchestrator will hear about.
            if (c.workspaceId != w.id || !takes_part(c))
                continue;
            // exchange returns the old value and clears the flag, so a comma precedes every chat
            // but the first.
            if (!std::exchange(first, false))
                line += ", ";
            line += "\"" + c.title + "\" (" + c.id + ") " + json_label(c.activity);
        }
        out += "\n" + line;
    }
    return out;
}

void report(app::App& app, const dom::AgentSession& chat, ReportKind kind) {
    if (!takes_part(chat))
        return;
    auto workspace = app.store.require<dom::Workspace>(Table::Workspaces, *chat.workspaceId);
    if (!workspace.orchestratorSessionId)
        return;
    std::string text = report_text(app, chat, kind);
    std::string report = "[mossy.gecko report: chat \"" + chat.title + "\" (" + chat.id + ") in workspace " +
                         workspace.title() + " (" + workspace.id + "), which you orchestrate, " +
                         std::string(phrase(kind)) + ". Answer or continue it with `mg chat send " + chat.id +
                         " \"\xE2\x80\xA6\"`.]\n\n" + text;
    // The escaped bytes are a middle dot in UTF-8. Workspace "Docs" and chat "Typos" that needs
    // input give "Docs · Typos needs your input".
    std::string summary = workspace.title() + " \xC2\xB7 " + summary_of(kind, chat.title);

    std::vector<std::string> texts;
    std::optional<dom::AgentSession> receiver;
    // A handover replaces the linked chat as receiver. Its introduction goes into the list before
    // the report, so the new chat learns its role before it reads what happened.
    if (auto handover = orchestrator_roles::report_handover(app, *workspace.orchestratorSessionId)) {
        receiver = std::move(handover->chat);
        if (handover->introduction)
            texts.push_back(std::move(*handover->introduction));
    } else {
        receiver = app.store.require<dom::AgentSession>(Table::Sessions, *workspace.orchestratorSessionId);
    }
    texts.push_back(std::move(report));

    if (auto until = agents::report_queue::held_until(app, *receiver)) {
        // Checked before queueing, so that a new report does not overtake earlier ones that
        // failed; it is kept under the same error, without a notice.
        if (auto error = agents::report_queue::delivery_error(app, receiver->id)) {
            // Behind reports this chat could not take: they all wait for its next turn.
            agents::report_queue::keep(app, receiver->id, {texts}, *error);
            return;
        }
        app.sessions.notice(app, receiver->id, summary + " \xC2\xB7 held until the session limit resets");
        agents::report_queue::queue(app, receiver->id, {texts}, *until);
        return;
    }
    agents::report_queue::send_reports(app, receiver->id, texts, {texts}, std::move(summary));
}

} // namespace mgd::orchestration
