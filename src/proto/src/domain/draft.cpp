/*
 * Rebuilds a chat draft from texts and attachments, placing them ahead of what the old draft held
 * and keeping its replies.
 */
#include "mg_proto/domain/draft.hpp"

namespace mg_proto::domain {

ChatDraft restored_draft(const std::vector<std::string>& texts, std::vector<Attachment> attachments,
                         const std::optional<ChatDraft>& old) {
    ChatDraft draft;
    auto add_text = [&](const std::string& t) {
        if (t.empty()) return;
        // The blank line goes only between non-empty texts: "a", "", "b" gives "a", one blank
        // line, "b".
        if (!draft.text.empty()) draft.text.append("\n\n");
        draft.text.append(t);
    };
    for (const auto& t : texts) add_text(t);
    draft.attachments = std::move(attachments);
    if (old) {
        add_text(old->text);
        draft.attachments.insert(draft.attachments.end(), old->attachments.begin(), old->attachments.end());
        draft.replies = old->replies;
    }
    draft.author = std::string(daemon_draft_author);
    return draft;
}

} // namespace mg_proto::domain
