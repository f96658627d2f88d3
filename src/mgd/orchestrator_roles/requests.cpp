/*
 * Takes a request to the chat that should work on it. delegate settles who is asking, picks an
 * orchestrator workspace of the project, lets intake find or make the chat there, and prompts
 * whichever chat roll_over returns. A project without orchestrators gets a new workspace and chat
 * instead, on a branch named by slug. The request text is the same on both ways: the header, when
 * an origin is known, then the caller's words.
 */
#include "mgd/orchestrator_roles/requests.hpp"

#include <cctype>
#include <charconv>
#include <stdexcept>

#include "mg_proto/domain/project.hpp"
#include "mgd/app/app.hpp"
#include "mgd/claude_accounts/logins.hpp"
#include "mgd/orchestrator_roles/orchestrator_flag.hpp"
#include "mgd/orchestrator_roles/roles.hpp"
#include "mgd/orchestrator_roles/rollover.hpp"
#include "mgd/projects/projects.hpp"
#include "mgd/workspaces/workspaces.hpp"

namespace mgd::orchestrator_roles {

namespace dom = mg_proto::domain;
using store::Table;

namespace {

// An empty value is not bare, since unquoted it would vanish from the command line. The loop
// variable is unsigned because isalnum is undefined for negative char values. "chat-12" passes, "a
// b" does not.
bool bare_word(std::string_view s) {
    if (s.empty())
        return false;
    for (unsigned char c : s)
        if (!std::isalnum(c) && std::string_view("_.:/@%+=,-").find(static_cast<char>(c)) == std::string_view::npos)
            return false;
    return true;
}

// A value as a shell word: bare when it cannot mean anything to the shell, else single-quoted.
std::string word(std::string_view s) { return bare_word(s) ? std::string(s) : claude_accounts::shell_quoted(s); }

// In double quotes as the header shows names, unless the shell would read something into them.
std::string quoted_name(std::string_view s) {
    // These characters can keep a meaning inside double quotes, the exclamation mark through
    // history expansion in interactive shells. A name with spaces, such as My Mac, stays in plain
    // double quotes, while a$b goes to shell_quoted.
    if (s.find_first_of("\"$`\\!") == std::string_view::npos)
        return "\"" + std::string(s) + "\"";
    return claude_accounts::shell_quoted(s);
}

bool candidate(const dom::AgentSession& chat, const dom::Workspace& workspace) {
    return chat.workspaceId == workspace.id && !chat.friend_ && !chat.scheduleId;
}

} // namespace

std::optional<std::uint32_t> decimal_u32(std::string_view s) {
    // from_chars accepts no plus sign, so one is removed by hand. The digit check after it refuses
    // a second sign: "+7" gives 7, "++7" and "-7" give none.
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty() || s.front() < '0' || s.front() > '9')
        return std::nullopt;
    std::uint32_t n = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    // The end check refuses trailing characters, as in "12a"; the error code catches overflow, as
    // in 4294967296.
    if (ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return n;
}

// Uses the origin as it stands, so delegate must put in the stored title and host name before
// calling this. The host option appears only when the answer has to go to another host.
std::string header(app::App& app, const dom::RequestOrigin& origin) {
    std::string host_option;
    if (origin.hostId != app.identity.host_id)
        host_option = " --host " + quoted_name(origin.hostName);
    return "[Request from chat \"" + origin.chatTitle + "\" (" + origin.sessionId + ") on " + origin.hostName +
           ". Report back with: mg chat send " + word(origin.sessionId) + host_option + " \"<message>\"]";
}

std::optional<std::uint32_t> title_number(std::string_view title, std::string_view base) {
    if (title == base)
        return 1;
    // The size check makes the index behind the base valid and demands at least one character
    // after the space. With base "Inbox", "Inbox 2" gives 2, while "Inbox2" and "Inbox " give
    // none.
    if (title.size() <= base.size() + 1 || title.substr(0, base.size()) != base || title[base.size()] != ' ')
        return std::nullopt;
    return decimal_u32(title.substr(base.size() + 1));
}

// The workspace must have a role, which is dereferenced unchecked; delegate takes its targets from
// orchestrators, which returns only such workspaces.
dom::AgentSession intake(app::App& app, const dom::Workspace& workspace) {
    const auto& role = *workspace.orchestratorRole;
    std::string chosen;
    if (const auto* chat_intake = std::get_if<dom::ChatIntake>(&role.intake)) {
        // A named chat that is no longer stored makes this throw; forget_intake turns such an
        // intake into an inbox one.
        chosen = app.store.require<dom::AgentSession>(Table::Sessions, chat_intake->sessionId).id;
    } else {
        auto chats = app.store.all<dom::AgentSession>(Table::Sessions);
        bool inbox = std::holds_alternative<dom::InboxIntake>(role.intake);
        // Pairs compare by the first number, then by the second, so one comparison serves both
        // kinds of intake.
        std::optional<std::pair<std::int64_t, std::int64_t>> best;
        for (const auto& c : chats) {
            if (!candidate(c, workspace))
                continue;
            std::pair<std::int64_t, std::int64_t> rank;
            if (inbox) {
                auto n = title_number(c.title, inbox_title);
                if (!n)
                    continue;
                // The highest number wins whatever the age: "Inbox 3" beats an "Inbox 2" created
                // later. Creation time decides between equal numbers, as with "Inbox" and "Inbox
                // 1".
                rank = {*n, c.createdAt};
            } else {
                // A chat already flagged as orchestrator beats an unflagged one, even one active
                // more recently; activity decides within each group.
                rank = {c.orchestrator ? 1 : 0, c.lastActivityAt};
            }
            // Ties go to the later chat in store order.
            if (!best || rank >= *best) {
                best = rank;
                chosen = c.id;
            }
        }
        if (!best) {
            // The inbox title lets title_number find this chat again as number 1 on the next
            // request.
            std::optional<std::string> title;
            if (inbox)
                title = std::string(inbox_title);
            chosen = app.sessions.create_orchestrator(app, workspace.id, app.registry.default_agent, title).id;
        }
    }
    return set_orchestrator(app, chosen, true);
}

std::string listing(const std::vector<dom::Workspace>& workspaces) {
    std::string out;
    for (const auto& w : workspaces) {
        // The conditional yields a temporary optional, a copy, whose life the reference extends to
        // the end of the loop body.
        const auto& responsibility = w.orchestratorRole ? w.orchestratorRole->responsibility : std::nullopt;
        out += "\n  " + w.title() + " \xE2\x80\x94 " + (responsibility ? *responsibility : "(general)");
    }
    return out;
}

std::string slug(std::string_view text) {
    std::vector<std::string> pieces;
    std::string piece;
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        // The ASCII test keeps the locale from accepting other bytes as letters, so each byte of a
        // UTF-8 character acts as a separator.
        if (c < 0x80 && std::isalnum(c)) {
            piece.push_back(static_cast<char>(std::tolower(c)));
        } else if (!piece.empty()) {
            pieces.push_back(std::move(piece));
            piece.clear();
        }
    }
    if (!piece.empty())
        pieces.push_back(std::move(piece));
    std::string out;
    for (const auto& p : pieces) {
        if (out.empty()) {
            // A first word longer than the limit is cut, so the slug is not empty when there is
            // any word.
            out = p.substr(0, slug_limit);
            continue;
        }
        // Later words go in whole or not at all, with one character counted for the hyphen: at 36
        // characters a word of 3 still fits (40), a word of 4 ends the slug.
        if (out.size() + 1 + p.size() > slug_limit)
            break;
        out += "-" + p;
    }
    return out.empty() ? "task" : out;
}

// The parameters are values because a coroutine keeps them in its frame: they, and the app through
// its shared pointer, outlive the wait for the new workspace.
boost::asio::awaitable<dom::Delegation> delegate(std::shared_ptr<app::App> app, std::string project_id,
                                                 std::string request, std::optional<std::string> to,
                                                 std::optional<dom::RequestOrigin> origin) {
    auto project = app->store.require<dom::Project>(Table::Projects, project_id);
    auto candidates = orchestrators(*app, project.id);

    // The connection does not say which chat calls: an origin that claims a chat of this host must
    // name one that exists, and its title and host name are ours, not the caller's words.
    bool local_origin = origin && origin->hostId == app->identity.host_id;
    if (local_origin) {
        auto chat = app->store.require<dom::AgentSession>(Table::Sessions, origin->sessionId);
        origin->chatTitle = chat.title;
        origin->hostName = app->identity.host_name;
    }
    std::string text = origin ? header(*app, *origin) + "\n\n" + request : request;

    std::optional<dom::Workspace> target;
    if (to) {
        // Takes an id or an exact title. Candidates come sorted by title, and the first match wins
        // when titles repeat.
        for (const auto& w : candidates)
            if (w.id == *to || w.title() == *to) {
                target = w;
                break;
            }
        if (!target)
            throw std::runtime_error(*to + " is not an orchestrator of " + projects::message_name(project) +
                                     listing(candidates));
    } else if (candidates.size() == 1) {
        target = candidates.front();
    } else if (candidates.size() > 1) {
        throw std::runtime_error(projects::message_name(project) + " has several orchestrators; choose one with --to" +
                                 listing(candidates));
    }

    if (target) {
        // The order matters: intake settles the chat, roll_over may replace it, and only the chat
        // in the handover is prompted. An introduction travels in the same prompt, ahead of the
        // request.
        auto chat = intake(*app, *target);
        auto handover = roll_over(*app, *target, chat);
        std::vector<dom::PromptContent> contents;
        if (handover.introduction && !handover.introduction->empty())
            contents.push_back(dom::prompt::Text{*handover.introduction});
        contents.push_back(dom::prompt::Text{text});
        app->sessions.prompt(*app, handover.chat.id, std::move(contents));
        // Read again after the prompt, so the caller gets the chat as stored then and not the copy
        // from before.
        auto session = app->store.require<dom::AgentSession>(Table::Sessions, handover.chat.id);
        co_return dom::Delegation{std::move(handover.workspace), std::move(session), false};
    }

    std::string branch = "request/" + slug(request);
    // Stays empty for a request from another host, whose session id names no chat here.
    std::optional<std::string> orchestrator;
    if (local_origin)
        orchestrator = origin->sessionId;
    auto workspace = co_await mgd::workspaces::create_workspace(app, project.id, branch, std::nullopt, orchestrator);
    auto chat = app->sessions.create(*app, workspace.id, app->registry.default_agent);
    app->sessions.prompt(*app, chat.id, {dom::prompt::Text{text}});
    auto session = app->store.require<dom::AgentSession>(Table::Sessions, chat.id);
    co_return dom::Delegation{std::move(workspace), std::move(session), true};
}

} // namespace mgd::orchestrator_roles
