#pragma once
// The commands a chat's session task carries out, one at a time, in the order they were sent;
// and the unbounded channel that carries them.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "mg_client/channels.hpp"
#include "mg_proto/domain/answer.hpp"
#include "mg_proto/domain/journal.hpp"
#include "mg_proto/domain/prompt.hpp"
#include "mg_proto/domain/terminal.hpp"
#include "mgd/agents/oneshot.hpp"

namespace mgd::agents::session {

namespace dom = mg_proto::domain;

using Contents = std::vector<dom::PromptContent>;

namespace command {

// A prompt of the user; `id` is a version-7 UUID.
struct Prompt {
    std::string id;
    Contents content;
};
// The restart prompt after a host restart; `sent` is signalled once it went to the agent.
struct Resume {
    OneShotSender<std::monostate> sent;
};
struct Automatic {
    Contents content;
    std::string label;
};
// `id` is a version-7 UUID, as a prompt's.
struct Report {
    std::string id;
    Contents content;
    std::vector<std::vector<std::string>> reports;
    std::string label;
};
struct DeleteCron {
    std::string cron_id;
};
// `id` is a version-7 UUID, as a prompt's.
struct ResendAfterLimit {
    std::string id;
    Contents content;
};
struct Sleep {};
struct Cancel {};
struct SetMode {
    std::string mode_id;
};
struct SetConfigOption {
    std::string option_id;
    std::string value;
};
struct CancelSubagent {
    std::string subagent_session_id;
};
struct StopBackgroundTask {
    std::string task_id;
};
struct Answer {
    std::string prompt_id;
    dom::PromptAnswer answer;
};
struct OpenTerminalAsk {
    dom::journal::TerminalAsk ask;
    OneShotSender<dom::TerminalAskOutcome> outcome;
};
struct Stop {};

} // namespace command

using SessionCommand =
    std::variant<command::Prompt, command::Resume, command::Automatic, command::Report, command::DeleteCron,
                 command::ResendAfterLimit, command::Sleep, command::Cancel, command::SetMode,
                 command::SetConfigOption, command::CancelSubagent, command::StopBackgroundTask, command::Answer,
                 command::OpenTerminalAsk, command::Stop>;

using CommandSender = mg_client::channels::Sender<SessionCommand>;
using CommandReceiver = mg_client::channels::Receiver<SessionCommand>;

} // namespace mgd::agents::session
