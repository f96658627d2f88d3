/*
 * Answers the requests that come from a friend's host and holds each to that friend's own chats
 * and grant. handle looks the friend up and passes the request on; ask then either gives the text
 * to the session runner or, when each prompt needs approval, parks it in the chat's
 * pendingPrompts. A parked prompt leaves that list through approve, which sends it on, or decline,
 * which writes it to the journal. The shared state is the stored session record: its friend_ part
 * marks a chat as a friend's and carries the handle, the level it was started with and the waiting
 * prompts. event_for applies the same ownership test to outgoing events.
 */
#include "mgd/friends/peer.hpp"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "mg_proto/domain/workspace.hpp"
#include "mgd/app/app.hpp"
#include "mgd/claude_accounts/chats.hpp"
#include "mgd/friends/access.hpp"
#include "mgd/friends/list.hpp"
#include "mgd/git/runner.hpp"
#include "mgd/logging/logging.hpp"
#include "mgd/push/push.hpp"
#include "mgd/rpc/errors.hpp"
#include "mgd/rpc/workspaces.hpp"

namespace mgd::friends::peer {

namespace asio = boost::asio;
namespace dom = mg_proto::domain;
namespace fr = mg_proto::friends;
namespace json = mg_proto::json;
using asio::awaitable;
using mg_proto::messages::Request;
using K = mg_proto::messages::RequestKind;
using store::Table;

namespace {

const std::shared_ptr<spdlog::logger>& log() {
    static auto l = logging::get("mgd::friends::peer");
    return l;
}

std::string project_name(const dom::Project& p) { return p.displayName ? *p.displayName : p.name; }

// Kinds of journal entries only the user answers.
bool user_only(std::string_view kind) {
    return kind == "permission" || kind == "question" || kind == "terminalAsk" || kind == "promptResolved";
}

// The same four kinds as above, for stored entries, which are typed; event_for has JSON and tests
// the name. The two lists must stay in step, or a friend would get an entry live that the journal
// page withholds, or the reverse.
bool user_only(const dom::JournalBody& body) {
    return std::holds_alternative<dom::journal::Permission>(body) || std::holds_alternative<dom::journal::Question>(body) ||
           std::holds_alternative<dom::journal::TerminalAsk>(body) ||
           std::holds_alternative<dom::journal::PromptResolved>(body);
}

// Takes the first main workspace of the project in the store's order; none when there is no such
// record.
std::optional<dom::Workspace> main_workspace(app::App& app, const std::string& project_id) {
    for (auto& ws : app.store.all<dom::Workspace>(Table::Workspaces))
        if (ws.projectId == project_id && ws.isMain) return std::move(ws);
    return std::nullopt;
}

dom::Workspace require_main(app::App& app, const dom::Project& project) {
    auto ws = main_workspace(app, project.id);
    if (!ws) throw std::runtime_error(project_name(project) + " has no main checkout");
    return std::move(*ws);
}

// A read-write friend's chat on a git project gets a worktree of its own. Under approval the
// first prompt waits before anything is made, so the chat sits in the main checkout (with its
// agent not started) until then.
bool waits_for_worktree(const dom::AgentSession& chat, const dom::Workspace& ws, const dom::Project& project) {
    // False as soon as the chat sits in a workspace that is not the main one, so settle does its
    // work once per chat. Read-only chats and projects without git stay in the main checkout for
    // good.
    return chat.friend_ && chat.friend_->level == fr::AccessLevel::ReadWrite && ws.isMain && project.isGit;
}

// Used to name a branch. Later text items are ignored; without any the result is empty, which slug
// turns into "chat".
std::string first_text(const std::vector<dom::PromptContent>& content) {
    for (const auto& c : content)
        if (const auto* t = std::get_if<dom::prompt::Text>(&c)) return t->text;
    return {};
}

// handle, project and text are references held across a suspension, so the caller has to await
// this at once and keep them in its own frame, as ask and settle do.
awaitable<dom::Workspace> new_friend_workspace(AppPtr app, const std::string& handle, const dom::Project& project,
                                               const std::string& text) {
    // The handle becomes a part of the ref's path, so it is checked before it is joined in.
    require_plain_handle(handle);
    // Handle "ann" with the text "Fix the login page!" gives "friend/ann/fix-the-login-page", or
    // that name with "-2" when such a local branch exists.
    auto branch = co_await free_branch(project, "friend/" + handle + "/" + slug(text));
    // Checked by git as a branch name there.
    co_return co_await rpc::create_workspace(app, project.id, branch, std::nullopt, std::nullopt);
}

// Makes the chat's own worktree when it still waits for one, and moves the chat there.
awaitable<void> settle(AppPtr app, std::string chat_id, std::string text) {
    // Works from the ids and the stored records, so ask and approve can both call it before a
    // prompt goes out without knowing where the chat sits.
    auto chat = app->store.require<dom::AgentSession>(Table::Sessions, chat_id);
    if (!chat.workspaceId) co_return;
    auto ws = app->store.require<dom::Workspace>(Table::Workspaces, *chat.workspaceId);
    auto project = app->store.require<dom::Project>(Table::Projects, ws.projectId);
    if (!waits_for_worktree(chat, ws, project)) co_return;
    auto own = co_await new_friend_workspace(app, chat.friend_->handle, project, text);
    // The worktree exists before the chat points to it. When making it throws, the chat stays in
    // the main checkout and the next settle tries again.
    app->edit_session(chat_id, [&](dom::AgentSession& c) { c.workspaceId = own.id; });
}

// A new chat with the friend's origin, run by the host's friend agent. Its agent starts with
// the first prompt that reaches it, so a chat whose first prompt waits for approval runs nothing.
dom::AgentSession create_for_friend(app::App& app, const dom::Workspace& ws, fr::FriendOrigin origin) {
    // The agent is this host's own setting; nothing in a friend's request chooses it.
    const auto& agent = app.args.friend_agent;
    app.registry.require_enabled(agent);
    auto chat = dom::new_session(store::new_id(), agent, ws.id, claude_accounts::new_chat_account(app, ws.id), store::now());
    // Set before the save: own_session, sessions and event_for all go by friend_, so a chat stored
    // without it would be out of the friend's reach.
    chat.friend_ = std::move(origin);
    app.save_session(chat);
    return chat;
}

// Copies, so they stay valid when the stored list changes.
struct Pending {
    dom::AgentSession chat;
    std::vector<dom::PromptContent> content;
};

// A plain look that reserves nothing: another decision can take the prompt right after it, which
// is why take_pending searches again inside its update.
Pending find_pending(app::App& app, std::string_view chat_id, std::string_view prompt_id) {
    auto chat = app.store.require<dom::AgentSession>(Table::Sessions, chat_id);
    if (!chat.friend_) throw std::runtime_error("chat " + std::string(chat_id) + " was not started by a friend");
    for (const auto& p : chat.friend_->pendingPrompts)
        if (p.id == prompt_id) return Pending{chat, p.content};
    throw std::runtime_error("no message " + std::string(prompt_id) + " waits for approval");
}

// Takes the prompt out of the waiting list under the store's lock, so that two decisions on one
// prompt cannot both go through.
std::vector<dom::PromptContent> take_pending(app::App& app, std::string_view chat_id, std::string_view prompt_id,
                                             bool approving) {
    // Called for its errors alone. It tells a chat no friend started from a prompt that no longer
    // waits, while the update below can only leave taken empty.
    find_pending(app, chat_id, prompt_id);
    std::optional<std::vector<dom::PromptContent>> taken;
    app.update_session(chat_id, [&](dom::AgentSession& c) {
        if (!c.friend_) return;
        auto& list = c.friend_->pendingPrompts;
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->id == prompt_id) {
                // The content is moved out before erase destroys the element, and the loop ends
                // there because erase invalidates the iterator.
                taken = std::move(it->content);
                list.erase(it);
                break;
            }
        // In the same update as the removal, so no reader finds the prompt gone and the chat still
        // idle. A chat that waits for the user's input keeps that state.
        if (taken && approving && c.activity != dom::AgentActivity::NeedsInput) c.activity = dom::AgentActivity::Working;
    });
    // Empty here means that another decision took the prompt between the first look and the
    // update.
    if (!taken) throw std::runtime_error("no message " + std::string(prompt_id) + " waits for approval");
    return std::move(*taken);
}

} // namespace

// Walks the grant rather than the project table, so a project that was not granted cannot show up.
std::vector<fr::FriendProject> projects(app::App& app, std::string_view handle) {
    std::vector<fr::FriendProject> out;
    for (const auto& entry : access::get(app, handle).projects) {
        auto project = app.store.require<dom::Project>(Table::Projects, entry.projectId);
        out.push_back(fr::FriendProject{app.identity.host_id, app.identity.host_name, entry.projectId,
                                        project_name(project), entry.level});
    }
    return out;
}

std::vector<dom::AgentSession> sessions(app::App& app, std::string_view handle) {
    std::vector<dom::AgentSession> out;
    for (auto& chat : app.store.all<dom::AgentSession>(Table::Sessions))
        if (chat.friend_ && chat.friend_->handle == handle) out.push_back(std::move(chat));
    return out;
}

dom::AgentSession own_session(app::App& app, std::string_view handle, std::string_view chat_id) {
    auto chat = app.store.require<dom::AgentSession>(Table::Sessions, chat_id);
    // The gate before acting on a chat id a friend sent: without it the id alone would open any
    // chat, the user's own included. A chat of the user and one of another friend give the same
    // error.
    if (!chat.friend_ || chat.friend_->handle != handle)
        throw std::runtime_error("chat " + std::string(chat_id) + " is not yours");
    return chat;
}

dom::JournalPage journal_page(app::App& app, std::string_view chat_id, std::optional<std::int64_t> before) {
    // The page is cut to its budget first and filtered afterwards, so it can come back short or
    // even empty while older entries remain.
    auto page = app.store.journal_page(chat_id, before, store::journal_page_budget, dom::subagent_marker);
    auto drop = [](const dom::JournalItem& item) { return user_only(item.body); };
    page.items.erase(std::remove_if(page.items.begin(), page.items.end(), drop), page.items.end());
    // Subagent entries travel in a list of their own and need the same filter.
    page.subagents.erase(std::remove_if(page.subagents.begin(), page.subagents.end(), drop), page.subagents.end());
    return page;
}

// "Fix the login page, please now!" gives "fix-the-login-page-please": the sixth word is dropped.
// Bytes outside ASCII separate words like spaces do, so "café crème" gives "caf-cr-me".
std::string slug(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    auto flush = [&] {
        if (!word.empty() && words.size() < 5) words.push_back(word);
        word.clear();
    };
    for (char c : text) {
        // Spelled out because isalnum depends on the locale and is undefined for the negative
        // values a char can hold.
        bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum) {
            flush();
            continue;
        }
        word.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    // The last word has no separator behind it and would be lost without this.
    flush();
    if (words.empty()) return "chat";
    std::string out;
    for (const auto& w : words) out += (out.empty() ? "" : "-") + w;
    return out;
}

awaitable<std::string> free_branch(const dom::Project& project, std::string base) {
    std::set<std::string> taken;
    std::filesystem::path repo = project.repoPath;
    auto branches = co_await git::branches(std::move(repo));
    // A name that exists only on a remote does not count as taken.
    for (auto& b : branches)
        if (!b.isRemote) taken.insert(std::move(b.name));
    if (!taken.count(base)) co_return base;
    // The plain name counts as the first, so numbers start at 2: with "friend/ann/chat" and
    // "friend/ann/chat-2" taken the result is "friend/ann/chat-3".
    for (int n = 2;; ++n) {
        auto name = base + "-" + std::to_string(n);
        if (!taken.count(name)) co_return name;
    }
}

awaitable<dom::AgentSession> ask(AppPtr app, std::string handle, std::string project_id, std::optional<std::string> chat_id,
                                 std::string text) {
    // Looked up for each prompt and not just at the chat's start, so a grant withdrawn later also
    // stops the chats already begun.
    auto level = access::level(*app, handle, project_id);
    if (!level) throw std::runtime_error("project " + project_id + " is not shared with @" + handle);
    auto grant = access::get(*app, handle);
    const bool approval = grant.runPolicy == fr::RunPolicy::ApproveEachPrompt;

    std::string id;
    if (!chat_id) {
        auto project = app->store.require<dom::Project>(Table::Projects, project_id);
        dom::Workspace ws;
        // Without approval a writing chat gets its worktree right away. Under approval it starts
        // in the main checkout, and approve has the worktree made.
        if (*level == fr::AccessLevel::ReadWrite && project.isGit && !approval)
            ws = co_await new_friend_workspace(app, handle, project, text);
        else
            ws = require_main(*app, project);
        id = create_for_friend(*app, ws, fr::FriendOrigin{handle, *level, {}}).id;
    } else {
        auto chat = own_session(*app, handle, *chat_id);
        auto ws = app->session_workspace(chat);
        // The level above was read for the project id in the request. Were the chat in another
        // project, that level would say nothing about it.
        if (ws.projectId != project_id) throw std::runtime_error("chat " + *chat_id + " is in another project");
        // Levels are ordered, a greater one giving more access. A chat begun as ReadWrite is
        // refused once a lower level is all that is left, while one begun at a lower level goes on
        // at that level after a raise.
        if (chat.friend_->level > *level) throw std::runtime_error("your access to this project changed; start a new chat");
        id = chat.id;
    }

    std::vector<dom::PromptContent> content{dom::prompt::Text{text}};
    if (approval) {
        // Nothing reaches the agent on this path: the prompt is stored and the chat returned with
        // it in the waiting list.
        auto chat = app->update_session(id, [&](dom::AgentSession& c) {
            if (c.friend_) c.friend_->pendingPrompts.push_back(dom::QueuedPrompt{store::new_id(), content});
        });
        auto project = app->store.require<dom::Project>(Table::Projects, project_id);
        // The prompt is stored by now, so a failed alert is just logged. An error would tell the
        // friend's host that the message was not taken, and sending it again would queue it twice.
        try {
            push::notify_some(*app, push::Message{"@" + handle + " · " + project.label(), "Approve message: " + text,
                                                  chat.workspaceId, chat.id},
                              false);
        } catch (const std::exception& e) {
            log()->warn("friend prompt alert failed error={}", e.what());
        }
    } else {
        // Matters for a chat begun under approval whose policy has changed since: it may still sit
        // in the main checkout. For a chat made above there is nothing left to do.
        co_await settle(app, id, text);
        app->sessions.prompt(*app, id, std::move(content));
    }
    co_return app->store.require<dom::AgentSession>(Table::Sessions, id);
}

awaitable<void> approve(AppPtr app, std::string chat_id, std::string prompt_id) {
    // This copy serves to name the branch. What gets sent is the content taken from the list
    // below, so a decline while the worktree is being made ends in an error there and nothing is
    // sent.
    auto pending = find_pending(*app, chat_id, prompt_id);
    // The worktree of a chat that waited for its first approval is made now, before the prompt
    // leaves the list, so a failure leaves the prompt waiting.
    co_await settle(app, chat_id, first_text(pending.content));
    auto content = take_pending(*app, chat_id, prompt_id, true);
    app->sessions.prompt(*app, chat_id, std::move(content));
}

void decline(app::App& app, std::string_view chat_id, std::string_view prompt_id) {
    // Taken before it is journaled, so of two decisions just the one that got the prompt leaves an
    // entry. The chat's activity stays as it is.
    auto content = take_pending(app, chat_id, prompt_id, false);
    app.append_journal(chat_id, dom::journal::FriendPromptDeclined{std::move(content)});
}

awaitable<json::Value> handle(AppPtr app, std::string handle, Request request) {
    // A friend removed since the connection was admitted is shut out here, whatever it asks.
    auto friend_ = friend_named(*app, handle);
    // The handle from the friend's record, not the argument, goes to everything below, as chats
    // are matched to it byte for byte.
    const auto& who = friend_.handle;
    switch (request.kind()) {
    case K::PeerProjects: co_return json::to_value(projects(*app, who));
    case K::PeerSessions: co_return json::to_value(sessions(*app, who));
    case K::PeerAsk: {
        // Refers into request, which lives in this coroutine's frame and so outlasts the wait
        // below.
        const auto& p = request.params<K::PeerAsk>();
        auto chat = co_await ask(app, who, p.projectId, p.sessionId, p.text);
        co_return json::to_value(chat);
    }
    case K::PeerCancel: {
        const auto& p = request.params<K::PeerCancel>();
        // Called for its check; the chat it returns is not needed.
        own_session(*app, who, p.sessionId);
        app->sessions.cancel(*app, p.sessionId);
        co_return json::Value{};
    }
    case K::PeerJournal: {
        const auto& p = request.params<K::PeerJournal>();
        own_session(*app, who, p.sessionId);
        co_return json::to_value(journal_page(*app, p.sessionId, p.beforeSeq));
    }
    // A request kind added later stays closed to friends until it gets a case of its own.
    default: throw rpc::RequestError(rpc::friends_may_not_call(request.method()));
    }
}

std::optional<std::string> event_for(app::App& app, const std::string& handle, const core::events::Posted& event) {
    // Each step down the JSON is checked, so a chat without a friend part, one of the user's own,
    // gives false rather than an error.
    auto origin_is = [&](const json::Value* chat) {
        const auto* origin = chat ? chat->find("friend") : nullptr;
        const auto* who = origin && origin->is_object() ? origin->find("handle") : nullptr;
        return who && who->is_string() && who->as_string() == handle;
    };
    if (event.name == "sessionRemoved") return event.message;
    if (event.name == "sessionChanged") {
        if (origin_is(&event.data)) return event.message;
        return std::nullopt;
    }
    // Kinds the user alone answers are dropped first, as in journal_page; the owner then comes
    // from the stored chat, not from the event.
    if (event.name == "journalAppended") {
        const auto* body = event.data.find("body");
        const auto* kind = body ? body->find("kind") : nullptr;
        if (kind && kind->is_string() && user_only(kind->as_string())) return std::nullopt;
        const auto* chat_id = event.data.find("sessionId");
        if (!chat_id || !chat_id->is_string()) return std::nullopt;
        // When the owner cannot be read the friend misses this one event, and the error does not
        // reach whoever is posting it.
        try {
            auto chat = app.store.get<dom::AgentSession>(Table::Sessions, chat_id->as_string());
            if (chat && chat->friend_ && chat->friend_->handle == handle) return event.message;
        } catch (const std::exception&) {
        }
        return std::nullopt;
    }
    // Events of other names are withheld, so a new one needs a branch above before friends hear
    // it.
    return std::nullopt;
}

} // namespace mgd::friends::peer
