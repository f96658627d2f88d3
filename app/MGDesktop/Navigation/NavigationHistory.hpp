#pragma once
// The main window's back and forward history: entries of a section (a workspace, or Schedules,
// Inbox, Chats, Friends) with an optional item inside it, oldest first, at most 100, and the
// cursor on the current one. Kept in memory only.

#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include <QObject>

#include "MGDesktop/App/Selections.hpp"

namespace mgdesktop {

struct SchedulesSection {
    friend bool operator==(const SchedulesSection&, const SchedulesSection&) = default;
};
struct InboxSection {
    friend bool operator==(const InboxSection&, const InboxSection&) = default;
};
struct ChatsSection {
    friend bool operator==(const ChatsSection&, const ChatsSection&) = default;
};
struct FriendsSection {
    friend bool operator==(const FriendsSection&, const FriendsSection&) = default;
};

using NavigationSection = std::variant<WorkspaceSelection, SchedulesSection, InboxSection, ChatsSection, FriendsSection>;
using NavigationItem = std::variant<WorkspaceTab, RunSelection, InboxSelection, FreeChatSelection, FreeTerminalSelection>;

struct NavigationEntry {
    NavigationSection section;
    std::optional<NavigationItem> item; // none: the section itself

    // Same section, and `other` has no item or the same one.
    bool shows(const NavigationEntry& other) const {
        return section == other.section && (!other.item || (item && *item == *other.item));
    }
    // Same section, and this entry has no item yet.
    bool isRefinedBy(const NavigationEntry& other) const { return section == other.section && !item; }
    friend bool operator==(const NavigationEntry&, const NavigationEntry&) = default;
};

enum class NavigationDirection { back, forward };

class NavigationHistoryModel : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t limit = 100;
    using Predicate = std::function<bool(const NavigationEntry&)>;

    const std::vector<NavigationEntry>& entries() const noexcept { return entries_; }
    int index() const noexcept { return index_; }
    const NavigationEntry* current() const;

    void record(const NavigationEntry& entry);
    // Moves the cursor to a valid position.
    void setIndex(int index);
    // Nearest first.
    std::vector<int> backIndices(const Predicate& where) const;
    std::vector<int> forwardIndices(const Predicate& where) const;

signals:
    void changed();

private:
    std::vector<NavigationEntry> entries_;
    int index_ = -1;
};

} // namespace mgdesktop
