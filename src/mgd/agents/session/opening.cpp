/*
 * Binds a chat record to a session of its agent, one awaited request after the other. open_session
 * drives it all: it asks what the agent can do, creates or loads the session, and hands the
 * results to OpeningState as they become known. An error midway therefore leaves the earlier
 * results set. Callers see acp::Error, into which internal turns the daemon's own exceptions.
 */
#include "mgd/agents/session/opening.hpp"

#include <optional>

#include "mg_proto/utf8.hpp"
#include "mgd/agents/acp/protocol.hpp"
#include "mgd/agents/session/config.hpp"
#include "mgd/agents/session/meta.hpp"
#include "mgd/text/text.hpp"

namespace mgd::agents::session {

namespace asio = boost::asio;
namespace fs = std::filesystem;

namespace {

// The path travels as JSON text, so bytes that are not UTF-8 are refused rather than altered,
// which would name another folder. The message itself shows a lossy form for the same reason.
std::string cwd_text(const fs::path& cwd) {
    if (!mg_proto::is_valid_utf8(cwd.native()))
        throw acp::internal_error("the working folder " + text::utf8_lossy(cwd.native()) + " is not valid UTF-8");
    return cwd.native();
}

// The daemon's own failures end the opening as internal errors.
template <class F>
auto internal(F&& f) -> decltype(f()) {
    // An acp::Error passes through first and keeps its code; other exceptions become internal
    // errors with their whole cause chain. This works for plain calls: a coroutine's failure would
    // surface at its co_await, outside this try.
    try {
        return f();
    } catch (const acp::Error&) {
        throw;
    } catch (const std::exception& e) {
        throw internal_error(e);
    }
}

// Ties the loading flag to a scope, so it is cleared as well when the request throws or the
// coroutine is destroyed. A copy would clear it twice, hence none is allowed.
struct Loading {
    OpeningState& state;
    explicit Loading(OpeningState& s) : state(s) { state.set_loading(true); }
    ~Loading() { state.set_loading(false); }
    Loading(const Loading&) = delete;
    Loading& operator=(const Loading&) = delete;
};

// "; "-separated login methods of an "initialize" answer: each its name, then its description in
// parentheses when it has one. Empty when the agent lists none.
std::string login_methods(const json::Value& hello) {
    std::string out;
    const json::Value* methods = hello.find("authMethods");
    if (!methods || !methods->is_array())
        return out;
    for (const auto& m : methods->as_array()) {
        // A method without a usable name is skipped. "API key" alone and "Browser" described as
        // "opens a page" give "API key; Browser (opens a page)".
        const json::Value* name = m.find("name");
        if (!name || !name->is_string() || name->as_string().empty())
            continue;
        if (!out.empty())
            out += "; ";
        out += name->as_string();
        if (const json::Value* d = m.find("description"); d && d->is_string() && !d->as_string().empty())
            out += " (" + d->as_string() + ")";
    }
    return out;
}

// The message is checked too, so an agent that reports a missing login under another code is still
// recognised.
bool wants_login(const acp::Error& e) {
    return e.code() == acp::codes::auth_required || e.object().message.starts_with("Authentication required");
}

} // namespace

asio::awaitable<json::Value> new_session(acp::Connection& connection, const fs::path& cwd, const json::Value& meta,
                                         std::chrono::milliseconds limit) {
    // The coroutine keeps references to its arguments, so the connection must outlive the wait.
    acp::NewSessionRequest request{cwd_text(cwd), {}, meta};
    co_return co_await acp::new_session(connection, request, limit);
}

asio::awaitable<std::string> open_session(acp::Connection& connection, app::App& app, const dom::AgentSession& record,
                                          const fs::path& cwd, OpeningState& state, OpeningOptions options) {
    acp::ClientCapabilities capabilities = acp::client_capabilities();
    json::Value hello = co_await acp::initialize(connection, capabilities, options.initialize_limit);
    bool resumable = acp::announces_load_session(hello);
    state.set_resumable(resumable);
    // A saved conversation is not replaced by an empty one when the agent cannot load it; the
    // opening stops before any session request.
    if (record.acpSessionId && !resumable)
        // The text is the user's to read as it is.
        throw acp::Error(acp::codes::internal_error, std::string(cannot_resume_text));

    json::Value meta = internal([&] { return session_meta(app, record); });
    // Tells whether the agent still needs the context block. It stays true for a new session,
    // including one that replaces a forgotten session.
    bool fresh = true;
    json::Value answer;
    if (!record.acpSessionId) {
        std::optional<acp::Error> refused;
        try {
            answer = co_await new_session(connection, cwd, meta, options.limit);
        } catch (const acp::Error& e) {
            if (!wants_login(e))
                throw;
            refused = e;
        }
        if (refused) {
            // The person logs in on the host; tell them how this agent offers it.
            std::string methods = login_methods(hello);
            // With no method to suggest, the agent's own error goes out unchanged. Otherwise
            // "Authentication required" becomes "Authentication required. Log in on the host with
            // …", under the same code.
            if (methods.empty())
                throw *refused;
            std::string text = refused->what();
            if (!text.ends_with('.'))
                text += '.';
            throw acp::Error(refused->code(), text + " Log in on the host with one of this agent's login methods: " +
                                                  methods);
        }
    } else {
        acp::LoadSessionRequest request{*record.acpSessionId, cwd_text(cwd), {}, meta};
        // A co_await is not allowed inside a catch handler, so the handler sets this flag and the
        // new session is requested after it. By then Loading has cleared its flag.
        bool unknown = false;
        {
            Loading loading(state);
            try {
                answer = co_await acp::load_session(connection, request, options.limit);
            } catch (const acp::Error& e) {
                // Just this code means that the agent has forgotten the session. A timeout or
                // another error must not cost the chat its saved id.
                if (e.code() != acp::codes::resource_not_found)
                    throw;
                unknown = true;
            }
        }
        if (unknown) {
            answer = co_await new_session(connection, cwd, meta, options.limit);
        } else {
            // The answer of "session/load" carries no id of its own.
            if (!answer.is_object())
                answer = json::Value(json::Object{});
            auto& members = answer.as_object();
            // Putting the saved id in, in place of any the agent sent, lets the code below read
            // both kinds of answer alike.
            std::erase_if(members, [](const json::Member& m) { return m.key == "sessionId"; });
            members.emplace_back("sessionId", json::Value(*record.acpSessionId));
            // A chat with an empty journal has had no prompt yet, so its loaded session still
            // lacks the context block.
            fresh = !internal([&] { return app.store.last_journal_at(record.id); }).has_value();
        }
    }

    auto session_id = acp::session_id_of(answer);
    if (!session_id)
        throw acp::internal_error("the agent opened a session without a session id");
    state.set_acp_session_id(*session_id);

    // Claude gets the same note and plugin through session_meta, and a friend's chat is to get
    // neither.
    if (fresh && record.agentId != "claude" && !is_friend_chat(record))
        state.set_context(internal([&] { return mg_context(app, record); }));

    std::vector<dom::ConfigOption> options_read = answer_options(answer);
    Modes modes = modes_of(answer);
    std::string id = *session_id;
    // Id, modes and options change in one edit, so the record does not show a new session with the
    // old one's modes. The edit holds copies and does not depend on this coroutine's locals.
    state.update([id, options_read, modes](dom::AgentSession& chat) {
        chat.acpSessionId = id;
        chat.modes = modes.modes;
        chat.modeId = modes.current;
        chat.configOptions = options_read;
    });

    if (is_read_only(record)) {
        // The id is returned after the agent has accepted "plan"; a refusal fails the opening, so
        // a read-only chat does not go on in another mode.
        acp::SetSessionModeRequest plan{id, "plan"};
        co_await connection.request_with(acp::methods::session_set_mode, plan, options.limit);
        state.update([](dom::AgentSession& chat) { chat.modeId = "plan"; });
    }
    co_return id;
}

} // namespace mgd::agents::session
