/*
 * Builds a journal Update body around a small JSON object of two keys, with the given text copied
 * in as its message.
 */
#include "mgd/agents/resume/notice.hpp"

namespace mgd::agents::resume {

mg_proto::domain::JournalBody notice(const std::string& text) {
    mg_proto::json::Object update;
    update.emplace_back("sessionUpdate", mg_proto::json::Value("notice"));
    update.emplace_back("message", mg_proto::json::Value(text));
    return mg_proto::domain::journal::Update{mg_proto::json::Value(std::move(update))};
}

} // namespace mgd::agents::resume
