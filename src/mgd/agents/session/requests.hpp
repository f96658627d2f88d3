#pragma once
// The requests a running chat sends its agent beside the command loop: the prompt of each turn
// and the setting and stop requests. Each runs as a task of its own on the connection's strand,
// so the loop never waits for the agent and the turns end in the order the agent answers them.
// A request that fails because the connection ended changes nothing: the end of the chat's task
// speaks for it.

#include <memory>
#include <string>

#include "mgd/agents/acp/connection.hpp"
#include "mgd/agents/acp/protocol.hpp"
#include "mgd/agents/session/context.hpp"

namespace mgd::agents::session {

// "session/prompt"; ends the turn with its stop reason or its error.
void start_prompt(SessionContext context, std::shared_ptr<acp::Connection> connection, acp::PromptRequest request);
// "session/set_mode"; the record's modeId on success, a journaled refusal otherwise.
void start_set_mode(SessionContext context, std::shared_ptr<acp::Connection> connection,
                    acp::SetSessionModeRequest request);
// "session/set_model"; the "_acpModel" option's value on success.
void start_set_model(SessionContext context, std::shared_ptr<acp::Connection> connection,
                     acp::SetSessionModelRequest request);
// "session/set_config_option"; the options of the agent's answer on success.
void start_set_config_option(SessionContext context, std::shared_ptr<acp::Connection> connection,
                             acp::SetSessionConfigOptionRequest request);
// "_session/async_task/stop"; a refusal is only logged.
void start_stop_task(SessionContext context, std::shared_ptr<acp::Connection> connection,
                     acp::AsyncTaskStopRequest request);

} // namespace mgd::agents::session
