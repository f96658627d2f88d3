#pragma once
// A host's free chats (outside every workspace, not archived) kept as its chat table changes:
// their order, newest first, how many are unread and how many show each state icon. The sidebar's
// badge and states, the Chats section and the dashboard read them without walking every chat.
// Each entry carries a revision, new whenever its chat came or changed, so that a reader can keep
// what it made of a chat until the chat changes. The last changes of the order are kept, so that
// a reader can redo only what they touched. The archived ones outside every workspace are kept
// too, for the archived list.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "MGKit/Records/StateIcon.hpp"
#include "mg_proto/domain/session.hpp"

namespace mgkit {

class FreeChatIndex {
public:
    using Session = mg_proto::domain::AgentSession;

    FreeChatIndex();

    // Every call names a chat held in the table (a map, whose values stay where they are), before
    // it changes or goes and after it came or changed.
    void add(const Session& session);
    void remove(const Session& session);
    void clear();

    static bool counts(const Session& session) { return !session.workspaceId && !session.archived; }
    // The icons a chat adds to the free chats' states: its own, but for idle and asleep.
    static std::vector<StateIcon> shownIcons(const Session& session);

    struct Entry {
        const Session* session;
        // Unique among every index's entries: a chat made again at the same address has another.
        std::uint64_t revision;
        const Session* operator->() const noexcept { return session; }
        const Session& operator*() const noexcept { return *session; }
    };
    struct Newest {
        bool operator()(const Entry& a, const Entry& b) const {
            return a->createdAt != b->createdAt ? a->createdAt > b->createdAt : a->id < b->id;
        }
    };
    struct ById {
        bool operator()(const Session* a, const Session* b) const { return a->id < b->id; }
    };
    // Newest first; of one time, by id.
    const std::set<Entry, Newest>& order() const noexcept { return order_; }
    // Archived and outside every workspace, by id.
    const std::set<const Session*, ById>& archived() const noexcept { return archived_; }
    std::size_t size() const noexcept { return order_.size(); }
    int unread() const noexcept { return unread_; }
    int showing(StateIcon icon) const noexcept { return icons_[std::size_t(icon)]; }
    // The icons some free chat shows, in the stack's order.
    StateStack states() const;

    // A chat that came into the order or left it. A chat that went is named by the address it
    // had: compared, never read.
    struct Change {
        std::uint64_t at;
        const Session* session;
        bool came;
    };
    // The last change, numbered across every index: no index has a number another ever had.
    std::uint64_t changedAt() const noexcept { return changedAt_; }
    // The changes after `seen` (a number this index gave), oldest first; none when some of them
    // are no longer kept or `seen` is older than the index.
    std::optional<std::span<const Change>> changesSince(std::uint64_t seen) const;

private:
    void tally(const Session& session, int by);
    void note(const Session& session, bool came);

    std::set<Entry, Newest> order_;
    std::set<const Session*, ById> archived_;
    int unread_ = 0;
    std::array<int, std::size(allStateIcons)> icons_{};
    std::vector<Change> changes_;
    std::uint64_t changedAt_;
    std::uint64_t keptFrom_; // the changes after it are in changes_
};

} // namespace mgkit
