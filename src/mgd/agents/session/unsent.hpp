#pragma once
// Prompt content that no agent will run, back where the user wrote it.

#include <string>

#include "mgd/agents/session/command.hpp"

namespace mgd::app {
class App;
}

namespace mgd::agents::session {

// Texts and attachments into the chat's draft (author "mgd"), a fork as its pending fork, panel
// events to their panels. Throws the store's error.
void restore_draft(app::App& app, const std::string& chat_id, const Contents& content);

} // namespace mgd::agents::session
