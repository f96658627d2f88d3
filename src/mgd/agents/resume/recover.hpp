#pragma once
// At start-up: every chat the last run left busy is settled or made ready to resume.

#include <cstdint>
#include <string>
#include <vector>

#include "mg_proto/domain/queued_prompt.hpp"
#include "mg_proto/domain/session.hpp"
#include "mgd/agents/session/untaken.hpp"

namespace mgd::app {
class App;
}

namespace mgd::agents::resume {

// A chat to resume, with the prompts that were queued behind its interrupted turn: they follow
// the restart prompt rather than being lost. Prompts and reports its agent had not taken yet
// go out again as they were; with them the agent was still starting, so no turn of it was
// interrupted and it gets no restart prompt.
struct Resumable {
    std::string id;
    std::int64_t interrupted_at = 0;
    std::vector<mg_proto::domain::QueuedPrompt> queued;
    std::vector<session::Untaken> untaken;
};

// Chats interrupted longer ago than this are settled instead of resumed.
inline constexpr std::int64_t resume_window_ms = 3'600'000;

// Prompts that will not reach the agent, back in the chat's draft. Throws the store's error.
void to_draft(app::App& app, const std::string& chat_id, const std::vector<mg_proto::domain::QueuedPrompt>& prompts);
// The same for prompts the agent never took, and their reports back in the report queue, due at
// once; their records go. Throws the store's error.
void give_back(app::App& app, const std::string& chat_id, const std::vector<mg_proto::domain::QueuedPrompt>& queued,
               const std::vector<session::Untaken>& untaken);

// Empties the chat's queued prompts, running subagents and background tasks.
void clear_running_work(mg_proto::domain::AgentSession& chat);

// Ends what each busy chat's journal shows running; resumes recent ones (those returned, oldest
// interruption first, then by id) and settles the rest with a notice, their queued prompts back
// in the draft. A chat waiting on a question keeps it open. Throws the first store error.
std::vector<Resumable> recover(app::App& app);

} // namespace mgd::agents::resume
