#pragma once
// The transcript of one chat view, kept between calls: while the agent streams text into the
// last message or thought, new chunks extend that entry instead of folding the whole journal.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "MGKit/Chat/ChatEntry.hpp"

namespace mgkit {

class ChatTranscriptFolding {
public:
    ChatTranscriptFolding() = default;
    ChatTranscriptFolding(const ChatTranscriptFolding&) = delete;
    ChatTranscriptFolding& operator=(const ChatTranscriptFolding&) = delete;

    // The chat's own transcript for `journal`, the same as a full fold gives. A `version` from
    // the journal's holder (JournalVersion.hpp) that matches the last call's answers at once.
    const std::vector<ChatEntry>& entries(std::span<const JournalItem> journal,
                                          std::optional<std::uint64_t> version = std::nullopt);

    // One number per entry that changes whenever the entry does; an entry kept by a later fold
    // keeps its number. Numbers are unique in the process, never reused across foldings.
    const std::vector<std::uint64_t>& versions() const noexcept { return versions_; }

    // How many calls were answered by a full fold; for tests and benchmarks.
    std::size_t fullFolds() const noexcept { return fullFolds_; }

private:
    struct Folded {
        std::string sessionId;
        std::int64_t firstSeq = 0;
        std::size_t count = 0;
        JournalItem last;
        std::optional<std::string> lastChunkKind;
        std::optional<std::uint64_t> version;
    };
    void summarise(std::span<const JournalItem> journal, std::optional<std::uint64_t> version);
    static std::optional<std::string> chunkKind(const JournalItem& item);
    std::optional<std::span<const JournalItem>> appended(std::span<const JournalItem> journal) const;
    bool extend(const JournalItem& item);
    void renumber(const std::vector<ChatEntry>& before, const std::vector<std::uint64_t>& beforeVersions);

    std::optional<Folded> folded_;
    std::vector<ChatEntry> entries_;
    std::vector<std::uint64_t> versions_;
    bool holdsNotices_ = false;
    std::size_t fullFolds_ = 0;
};

} // namespace mgkit
