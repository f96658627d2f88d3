#pragma once
// The form in which the host writes its own remarks into a chat's journal.

#include <string>

#include "mg_proto/domain/journal.hpp"

namespace mgd::agents::resume {

// An "update" body holding {"sessionUpdate": "notice", "message": text}.
mg_proto::domain::JournalBody notice(const std::string& text);

} // namespace mgd::agents::resume
