#pragma once
// Starting one run of a schedule: its workspace (a new worktree, or the target workspace), its
// chat with the schedule's agent, account and configuration, the prompt, and the record of it.

#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "mg_proto/domain/prompt.hpp"
#include "mg_proto/domain/session.hpp"
#include "mg_proto/domain/workspace.hpp"
#include "mg_proto/schedule/schedule.hpp"

namespace mgd::app {
class App;
}

namespace mgd::schedules {

// The run's branch: "schedule/<slug>-<local %Y%m%d-%H%M>".
std::string run_branch(const std::string& name, std::int64_t at);

// A start the daemon's stop cuts short is no failure of the schedule: it stores no error.
boost::asio::awaitable<mg_proto::domain::AgentSession> start(app::App& app, std::string id,
                                                             std::optional<std::string> check_output);

// The daemon is stopping: what fails now failed by the stop.
bool host_stopping(app::App& app);

boost::asio::awaitable<mg_proto::domain::Workspace> run_worktree(app::App& app,
                                                                 const mg_proto::schedule::Schedule& schedule,
                                                                 mg_proto::schedule::NewWorktreeTarget target);

// The chat's own copy of the prompt: each attachment copied for the chat.
std::vector<mg_proto::domain::PromptContent> run_prompt(app::App& app,
                                                        const std::vector<mg_proto::domain::PromptContent>& prompt,
                                                        const std::string& chat_id);

} // namespace mgd::schedules
