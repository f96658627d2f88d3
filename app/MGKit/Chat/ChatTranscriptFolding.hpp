#pragma once
// The transcript of one chat view, kept between calls: while the agent streams text into the
// last message or thought, new chunks extend that entry instead of folding the whole journal.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "MGKit/Chat/ChatEntry.hpp"
#include "MGKit/Chat/JournalVersion.hpp"

namespace mgkit {

class ChatTranscriptFolding {
public:
    ChatTranscriptFolding() = default;
    ChatTranscriptFolding(const ChatTranscriptFolding&) = delete;
    ChatTranscriptFolding& operator=(const ChatTranscriptFolding&) = delete;

    // The chat's own transcript for `journal`, the same as a full fold gives. With the stamp of
    // the journal's holder (JournalVersion.hpp), the last call's version answers at once, and new
    // items are told from the stamp instead of by comparing items: a folding is then handed the
    // journals of one holder, each with its stamp.
    const std::vector<ChatEntry>& entries(std::span<const JournalItem> journal,
                                          std::optional<JournalStamp> stamp = std::nullopt);

    // Starts again from nothing, as for another holder's journals.
    void forget() {
        folded_.reset();
        entries_.clear();
        versions_.clear();
        holdsNotices_ = false;
    }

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
        JournalItem last; // held only when there is no stamp to go by
        std::optional<std::string> lastChunkKind;
        std::optional<JournalStamp> stamp;
    };
    void summarise(std::span<const JournalItem> journal, std::optional<JournalStamp> stamp);
    static std::optional<std::string> chunkKind(const JournalItem& item);
    std::optional<std::span<const JournalItem>> appended(std::span<const JournalItem> journal,
                                                         std::optional<JournalStamp> stamp) const;
    bool extend(const JournalItem& item);
    void renumber(const std::vector<ChatEntry>& before, const std::vector<std::uint64_t>& beforeVersions);

    std::optional<Folded> folded_;
    std::vector<ChatEntry> entries_;
    std::vector<std::uint64_t> versions_;
    bool holdsNotices_ = false;
    std::size_t fullFolds_ = 0;
};

} // namespace mgkit
