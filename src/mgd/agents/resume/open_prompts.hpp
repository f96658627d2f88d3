#pragma once
// The prompts a chat's journal still shows as open: permissions, questions and terminal asks
// without a later answer.

#include <map>
#include <string>
#include <string_view>

#include "mg_proto/domain/journal.hpp"

namespace mgd::app {
class App;
}

namespace mgd::agents::resume {

// By prompt id; a later body of an id replaces an earlier one. Throws the store's error.
std::map<std::string, mg_proto::domain::JournalBody> open_prompts(app::App& app, std::string_view chat_id);

} // namespace mgd::agents::resume
