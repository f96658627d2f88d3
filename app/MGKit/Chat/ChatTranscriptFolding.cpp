#include "MGKit/Chat/ChatTranscriptFolding.hpp"

#include <algorithm>
#include <atomic>

#include "MGKit/Chat/ChatTranscript.hpp"

namespace mgkit {

namespace {
namespace journal = mg_proto::domain::journal;
using ChatTranscript::Json;

const journal::Update* updateOf(const JournalItem& item) { return std::get_if<journal::Update>(&item.body); }

std::uint64_t nextVersion() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}
} // namespace

// Entries that stand at the same place by row id, at the head or the tail (paging in earlier
// history shifts the rest), keep their number when they are equal.
void ChatTranscriptFolding::renumber(const std::vector<ChatEntry>& before, const std::vector<std::uint64_t>& beforeVersions) {
    const std::size_t oldN = before.size(), newN = entries_.size();
    versions_.assign(newN, 0);
    auto keep = [&](std::size_t o, std::size_t n) {
        versions_[n] = before[o] == entries_[n] ? beforeVersions[o] : nextVersion();
    };
    std::size_t head = 0;
    for (; head < oldN && head < newN && before[head].rowId() == entries_[head].rowId(); ++head) keep(head, head);
    std::size_t tail = 0;
    for (; tail < oldN - head && tail < newN - head && before[oldN - 1 - tail].rowId() == entries_[newN - 1 - tail].rowId(); ++tail)
        keep(oldN - 1 - tail, newN - 1 - tail);
    for (std::size_t i = head; i < newN - tail; ++i) versions_[i] = nextVersion();
}

std::optional<std::string> ChatTranscriptFolding::chunkKind(const JournalItem& item) {
    const auto* u = updateOf(item);
    if (!u || !ChatTranscript::hasMembers(u->update))
        return std::nullopt;
    // A subagent's own update never extends the chat's last entry.
    if (const auto* tag = u->update.find(mg_proto::domain::subagent_marker); tag && !tag->is_null())
        return std::nullopt;
    const auto* content = u->update.find("content");
    if (!content || ChatTranscript::text(*content, "type") != "text")
        return std::nullopt;
    auto kind = ChatTranscript::text(u->update, "sessionUpdate");
    if (kind != "agent_message_chunk" && kind != "agent_thought_chunk")
        return std::nullopt;
    return kind;
}

void ChatTranscriptFolding::summarise(std::span<const JournalItem> journal, std::optional<JournalStamp> stamp) {
    if (journal.empty()) {
        folded_.reset();
        return;
    }
    const auto& last = journal.back();
    // With a stamp no copy of the last item is needed: it may be a reply of megabytes.
    if (stamp) {
        folded_ = Folded{journal.front().sessionId, journal.front().seq, journal.size(), {}, chunkKind(last), stamp};
        return;
    }
    // The copy of the last item is kept while it is the same: copied again, a reply of
    // megabytes would be copied at every call.
    if (folded_ && !folded_->stamp && folded_->last.seq == last.seq && folded_->last == last) {
        folded_->sessionId = journal.front().sessionId;
        folded_->firstSeq = journal.front().seq;
        folded_->count = journal.size();
        return;
    }
    folded_ = Folded{journal.front().sessionId, journal.front().seq, journal.size(), last, chunkKind(last), std::nullopt};
}

std::optional<std::span<const JournalItem>> ChatTranscriptFolding::appended(std::span<const JournalItem> journal,
                                                                            std::optional<JournalStamp> stamp) const {
    if (!folded_ || journal.empty() || journal.size() < folded_->count)
        return std::nullopt;
    if (journal.front().sessionId != folded_->sessionId || journal.front().seq != folded_->firstSeq)
        return std::nullopt;
    if (folded_->stamp) {
        // Nothing but new items at the end since the folded version: the folded items are first.
        if (stamp && folded_->stamp->version >= stamp->rewrittenAt) return journal.subspan(folded_->count);
        return std::nullopt;
    }
    const auto& last = journal[folded_->count - 1];
    if (!(last == folded_->last))
        return std::nullopt;
    return journal.subspan(folded_->count);
}

// The full fold's chunk join for a chunk of the kind the last entry already is.
bool ChatTranscriptFolding::extend(const JournalItem& item) {
    if (entries_.empty())
        return false;
    const auto& u = updateOf(item)->update;
    const auto* content = u.find("content");
    const auto* text = content ? content->find("text") : nullptr;
    const std::string_view chunk = text && text->is_string() ? std::string_view(text->as_string()) : std::string_view();
    auto& last = entries_.back();
    if (auto* a = last.as<entry::Assistant>()) {
        a->text += chunk;
        a->seqs.last = item.seq;
        return true;
    }
    if (auto* t = last.as<ThoughtEntry>()) {
        t->text += chunk;
        t->endedAt = item.at;
        return true;
    }
    return false;
}

const std::vector<ChatEntry>& ChatTranscriptFolding::entries(std::span<const JournalItem> journal,
                                                             std::optional<JournalStamp> stamp) {
    if (stamp && folded_ && folded_->stamp && folded_->stamp->version == stamp->version &&
        folded_->count == journal.size() && journal.front().sessionId == folded_->sessionId)
        return entries_;
    bool incremental = false;
    if (folded_ && !holdsNotices_) {
        if (auto tail = appended(journal, stamp)) {
            incremental = tail->empty() ||
                          (folded_->lastChunkKind && std::all_of(tail->begin(), tail->end(), [&](const JournalItem& i) {
                               return chunkKind(i) == folded_->lastChunkKind;
                           }));
            // The last entry must be the message or thought the chunks extend; a subagent moved
            // after it by relocation sends the call to the full fold.
            if (incremental && !tail->empty()) {
                const ChatEntry* last = entries_.empty() ? nullptr : &entries_.back();
                bool thought = folded_->lastChunkKind == "agent_thought_chunk";
                incremental = last && (thought ? last->is<ThoughtEntry>() : last->is<entry::Assistant>());
            }
            if (incremental)
                for (const auto& i : *tail)
                    extend(i);
            if (incremental && !tail->empty() && !versions_.empty())
                versions_.back() = nextVersion();
        }
    }
    if (!incremental) {
        auto f = ChatTranscript::folded(journal);
        auto before = std::move(entries_);
        auto beforeVersions = std::move(versions_);
        entries_ = std::move(f.entries);
        renumber(before, beforeVersions);
        holdsNotices_ = f.holdsNotices;
        ++fullFolds_;
    }
    summarise(journal, stamp);
    return entries_;
}

} // namespace mgkit
