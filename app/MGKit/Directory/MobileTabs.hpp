#pragma once
// A phone's tab bar, without a phone view: each tab's name and identifier, an item's mark and
// badge texts, which items sit on the bar and which are gathered behind its "more" entry, and
// whether a tab other than the shown one wants the user.

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include <QString>

#include "MGKit/Directory/CrossHostItems.hpp"

namespace mgkit {

// "workspaces", "chats", ...; and back (none for any other text).
std::string_view rawValue(MobileTab tab);
std::optional<MobileTab> mobileTabNamed(std::string_view raw);
// The tab's accessibility identifier: its name and "-tab".
QString identifier(MobileTab tab);
// The tabs always on the bar.
inline constexpr std::array<MobileTab, 2> barTabs{MobileTab::workspaces, MobileTab::chats};

// The most pressing mark of the item's stack; none for an empty stack.
std::optional<StateIcon> state(const MobileTabItem& item);
// "3" for three unread, "!" for attention, none without a badge.
std::optional<QString> badgeText(const MobileTabItem& item);
// The stack's words and the badge's summary, leaving out whichever is empty, joined with ", ".
QString summary(const StateStack& states, const SectionBadge& badge);
inline QString summary(const MobileTabItem& item) { return summary(item.states, item.badge); }
// No badge and no marks.
bool isQuiet(const MobileTabItem& item);
// Whether an item other than the selected tab's (any item when none is selected) is not quiet.
bool othersNeedAttention(const std::vector<MobileTabItem>& items, std::optional<MobileTab> selected);

// The items split between the bar and the "more" list, each in the order given: workspaces and
// chats always on the bar; the inbox there too while it has a badge or marks or is the selected
// tab; the rest behind "more".
class MobileTabBarItems {
public:
    MobileTabBarItems(const std::vector<MobileTabItem>& items, std::optional<MobileTab> selected);

    const std::vector<MobileTabItem>& bar() const { return bar_; }
    const std::vector<MobileTabItem>& more() const { return more_; }
    SectionBadge moreBadge() const;
    StateStack moreStates() const;
    std::optional<StateIcon> moreState() const;
    QString moreSummary() const { return summary(moreStates(), moreBadge()); }
    bool moreHolds(MobileTab tab) const;
    friend bool operator==(const MobileTabBarItems&, const MobileTabBarItems&) = default;

private:
    std::vector<MobileTabItem> bar_, more_;
};

} // namespace mgkit
