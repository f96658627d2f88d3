#pragma once
// A chat's images and videos in transcript order, then those of its queued prompts, for the
// media gallery.

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "MGKit/Chat/ChatEntry.hpp"
#include "MGKit/Records/ChatParts.hpp"

namespace mgkit {

struct ChatMediaItem {
    std::string attachmentId;
    bool isVideo = false;
    // A staged upload's file on this machine, shown as it is while it is there.
    std::string localFile;
    friend auto operator<=>(const ChatMediaItem&, const ChatMediaItem&) = default;
};

namespace ChatMedia {
// `isVideoFile` tells whether an attached file (not an image) is a video.
std::vector<ChatMediaItem> items(std::span<const ChatEntry> entries, std::span<const QueuedPrompt> queued,
                                 const std::function<bool(const std::string&)>& isVideoFile);
} // namespace ChatMedia

} // namespace mgkit
