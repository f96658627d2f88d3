/*
 * Walks the entries once and appends each hit to one shared output list, so the order of the walk
 * is the order of the result. Nothing is deduplicated: an attachment shown twice is listed twice.
 */
#include "MGKit/Chat/ChatMedia.hpp"

namespace mgkit::ChatMedia {

namespace {

using IsVideo = std::function<bool(const std::string&)>;

// An image is taken without asking `isVideoFile`; a file is asked about and left out unless it is
// a video.
void ofContent(const std::vector<PromptContent>& content, const IsVideo& isVideoFile, std::vector<ChatMediaItem>& out) {
    for (const auto& part : content) {
        if (const auto* image = std::get_if<mg_proto::domain::prompt::Image>(&part))
            out.push_back({image->attachmentId, false, {}});
        else if (const auto* file = std::get_if<mg_proto::domain::prompt::File>(&part); file && isVideoFile(file->attachmentId))
            out.push_back({file->attachmentId, true, {}});
    }
}

// A subagent's media land where the subagent stands. Tool calls are passed over, since grouping
// has already put their media beside them as entries.
void ofEntries(std::span<const ChatEntry> entries, const IsVideo& isVideoFile, std::vector<ChatMediaItem>& out) {
    for (const auto& e : entries) {
        if (const auto* m = e.as<MediaEntry>()) out.push_back({m->attachmentId, m->isVideo(), {}});
        else if (const auto* s = e.as<SubagentEntry>()) ofEntries(s->entries, isVideoFile, out);
        else if (const auto* u = e.as<entry::User>()) ofContent(u->content, isVideoFile, out);
    }
}

} // namespace

std::vector<ChatMediaItem> items(std::span<const ChatEntry> entries, std::span<const QueuedPrompt> queued,
                                 const IsVideo& isVideoFile) {
    std::vector<ChatMediaItem> out;
    ofEntries(entries, isVideoFile, out);
    for (const auto& q : queued) ofContent(q.content, isVideoFile, out);
    return out;
}

} // namespace mgkit::ChatMedia
