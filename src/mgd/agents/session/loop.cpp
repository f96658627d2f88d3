// The body of a chat's session task: the opening of its ACP session, then its commands, one at
// a time, none of them waiting for the agent.
#include "mgd/agents/session/task.hpp"

#include <boost/asio/post.hpp>

#include "mgd/agents/acp/calls.hpp"
#include "mgd/agents/resume/texts.hpp"
#include "mgd/agents/session/log.hpp"
#include "mgd/agents/session/meta.hpp"
#include "mgd/agents/session/opening.hpp"
#include "mgd/agents/session/requests.hpp"
#include "mgd/agents/session/untaken.hpp"
#include "mgd/app/app.hpp"
#include "mgd/logging/logging.hpp"

namespace mgd::agents::session {

namespace asio = boost::asio;

namespace {

// What the opening writes, into the chat's shared state.
class ContextOpening : public OpeningState {
public:
    explicit ContextOpening(SessionContext& context) : context_(context) {}
    void set_resumable(bool resumable) override { context_.shared->resumable->store(resumable); }
    void set_loading(bool loading) override { context_.shared->loading.store(loading); }
    void set_acp_session_id(std::string id) override {
        std::lock_guard lock(context_.shared->acp_session_id_mutex);
        context_.shared->acp_session_id = std::move(id);
    }
    void set_context(std::string text) override {
        std::lock_guard lock(context_.shared->context_mutex);
        context_.shared->context = std::move(text);
    }
    // Looked at again under the store's lock: a Stop that lands while the agent answers comes
    // before the stopper's own edit (a move's), which this one must not follow.
    void update(const app::SessionEdit& edit) override {
        context_.update([shared = context_.shared, edit](dom::AgentSession& chat) {
            if (shared->records())
                edit(chat);
        });
    }

private:
    SessionContext& context_;
};

// The message a refused prompt shows: the daemon's own error text without the protocol's
// wrapping.
std::string reason_of(const acp::Error& e) {
    const auto& data = e.object().data;
    return data && data->is_string() ? data->as_string() : std::string(e.what());
}

class Loop {
public:
    Loop(std::shared_ptr<acp::Connection> connection, SessionContext& context, std::string session_id,
         CommandReceiver& receiver)
        : connection_(std::move(connection)), context_(context), session_id_(std::move(session_id)),
          receiver_(receiver) {}

    // False when the loop ends.
    bool carry_out(SessionCommand command) {
        // A Stop let this task go: what is left is for the chat's next task.
        if (context_.shared->stopped.load() && !std::holds_alternative<command::Stop>(command)) {
            context_.hand_on(std::move(command));
            return true;
        }
        // Taken: from here on the turn is the task's, and a restart resumes it as such.
        forget_untaken(*context_.app, command);
        return std::visit([this](auto& c) { return handle(c); }, command);
    }

private:
    // A turn whose content cannot be made into prompt blocks is refused alone: the chat goes
    // on, and what the user wrote comes back as the draft.
    bool send(Turn turn) {
        std::string id = turn.id;
        std::optional<Contents> user;
        if (turn.is_user())
            user = turn.content;
        try {
            context_.send_turn(connection_, session_id_, std::move(turn));
            return true;
        } catch (const acp::Error& e) {
            refuse(id, user, reason_of(e));
            return false;
        }
    }

    void refuse(const std::string& id, const std::optional<Contents>& user, const std::string& reason) {
        log()->warn("prompt not sent session={} prompt={} error={}", context_.id, id, reason);
        context_.journal(dom::journal::Error{"The prompt could not be sent: " + reason});
        if (user) {
            try {
                context_.restore_unsent({dom::QueuedPrompt{id, *user}});
            } catch (const std::exception& e) {
                // Its attachment records are gone; its text at least comes back.
                log()->warn("restoring a prompt's attachments failed session={} error={}", context_.id, e.what());
                Contents texts;
                std::copy_if(user->begin(), user->end(), std::back_inserter(texts),
                             [](const dom::PromptContent& c) { return std::holds_alternative<dom::prompt::Text>(c); });
                try {
                    context_.restore_unsent({dom::QueuedPrompt{id, texts}});
                } catch (const std::exception& again) {
                    log()->error("restoring unsent prompts failed session={} error={}", context_.id, again.what());
                }
            }
        }
        bool outstanding;
        {
            std::lock_guard lock(context_.shared->turns_mutex);
            outstanding = !context_.shared->turns.empty();
        }
        if (!outstanding) {
            try {
                context_.settle();
            } catch (const std::exception&) {
                // logged by settle
            }
        }
    }

    bool handle(command::Prompt& c) {
        send(Turn::user(std::move(c.id), std::move(c.content)));
        return true;
    }
    bool handle(command::Resume& c) {
        if (send(Turn::resumed(resume::restart_texts())) && c.sent)
            c.sent.send(std::monostate{});
        return true;
    }
    bool handle(command::Automatic& c) {
        send(Turn::automatic(std::move(c.content), std::move(c.label)));
        return true;
    }
    bool handle(command::Report& c) {
        send(Turn::reporting(std::move(c.id), std::move(c.content), std::move(c.reports), std::move(c.label)));
        return true;
    }
    bool handle(command::DeleteCron& c) {
        send(Turn::deleting_cron(c.cron_id));
        return true;
    }
    bool handle(command::ResendAfterLimit& c) {
        send(Turn::resent_after_limit(std::move(c.content)));
        return true;
    }
    bool handle(command::Sleep&) {
        bool idle;
        try {
            idle = context_.is_idle();
        } catch (const std::exception& e) {
            throw acp::internal_error(e.what());
        }
        if (!idle)
            return true;
        bool asleep;
        try {
            asleep = context_.app->sessions.fall_asleep(*context_.app, context_.id, receiver_, context_.shared.get());
        } catch (const std::exception& e) {
            throw acp::internal_error(e.what());
        }
        if (!asleep)
            return true;
        log()->info("agent sleeps session={}", context_.id);
        return false;
    }
    bool handle(command::Cancel&) {
        context_.cancel_open_prompts();
        // The prompt taken just before is written from the connection's strand once its request
        // starts there; a cancel written from here went out first and stopped nothing.
        asio::post(connection_->executor(), [connection = connection_, id = session_id_] {
            try {
                acp::cancel(*connection, id);
            } catch (const acp::ConnectionClosed&) {
                // The turn ends with the connection.
            }
        });
        return true;
    }
    bool handle(command::SetMode& c) {
        start_set_mode(context_, connection_, acp::SetSessionModeRequest{session_id_, std::move(c.mode_id)});
        return true;
    }
    bool handle(command::SetConfigOption& c) {
        if (c.option_id == "_acpModel")
            start_set_model(context_, connection_, acp::SetSessionModelRequest{session_id_, std::move(c.value)});
        else
            start_set_config_option(
                context_, connection_,
                acp::SetSessionConfigOptionRequest{session_id_, std::move(c.option_id), json::Value(std::move(c.value))});
        return true;
    }
    bool handle(command::CancelSubagent& c) {
        acp::cancel(*connection_, c.subagent_session_id);
        return true;
    }
    bool handle(command::StopBackgroundTask& c) {
        start_stop_task(context_, connection_, acp::AsyncTaskStopRequest{session_id_, std::move(c.task_id)});
        return true;
    }
    bool handle(command::Answer& c) {
        std::optional<Turn> turn;
        try {
            turn = context_.answer(c.prompt_id, c.answer);
        } catch (const std::exception& e) {
            log()->warn("answering prompt failed session={} prompt={} error={}", context_.id, c.prompt_id, e.what());
            return true;
        }
        if (turn)
            send(std::move(*turn));
        return true;
    }
    bool handle(command::OpenTerminalAsk& c) {
        context_.open_terminal_ask(std::move(c.ask), std::move(c.outcome));
        return true;
    }
    bool handle(command::Stop&) { return false; }

    std::shared_ptr<acp::Connection> connection_;
    SessionContext& context_;
    std::string session_id_;
    CommandReceiver& receiver_;
};

} // namespace

asio::awaitable<void> run(std::shared_ptr<acp::Connection> connection, SessionContext context, dom::AgentSession record,
                          std::filesystem::path cwd, CommandReceiver& receiver) {
    ContextOpening opening(context);
    std::string session_id = co_await open_session(*connection, *context.app, record, cwd, opening);
    // A stop that came first has ended the agent; its commands wait for the clean-up.
    if (!context.shared->startup.open())
        throw acp::ConnectionClosed(context.shared->startup.abandoned().value_or(stopped_while_starting));
    Loop loop(connection, context, std::move(session_id), receiver);
    for (;;) {
        std::optional<SessionCommand> command = co_await receiver.receive();
        if (!command)
            co_return;
        if (!loop.carry_out(std::move(*command)))
            co_return;
    }
}

} // namespace mgd::agents::session
