/*
 * Splits the tab items between the tab bar and a "more" list, and derives their names, icons and
 * summaries. The split is made once, in the constructor, from the items and the selected tab, so a
 * change of either needs a new object. The badge and states of the "more" list are combined from
 * its items on each call. isQuiet is the shared test for whether a tab has anything to show.
 */
#include "MGKit/Directory/MobileTabs.hpp"

#include <algorithm>

#include <QStringList>

namespace mgkit {

std::string_view rawValue(MobileTab tab) {
    switch (tab) {
    case MobileTab::workspaces: return "workspaces";
    case MobileTab::chats: return "chats";
    case MobileTab::inbox: return "inbox";
    case MobileTab::schedules: return "schedules";
    case MobileTab::dashboard: return "dashboard";
    // Leaves the switch for the return below, which gives every path a value while the switch
    // still names each case.
    case MobileTab::friends: break;
    }
    return "friends";
}

// Searches with rawValue instead of a second table, so the two directions cannot disagree. The
// match is exact, and an unknown name gives nothing.
std::optional<MobileTab> mobileTabNamed(std::string_view raw) {
    for (auto tab : allMobileTabs)
        if (rawValue(tab) == raw) return tab;
    return std::nullopt;
}

QString identifier(MobileTab tab) {
    const auto raw = rawValue(tab);
    // The length is passed because a string_view need not end in a null character. The inbox tab
    // gives "inbox-tab".
    return QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size())) + QStringLiteral("-tab");
}

std::optional<StateIcon> state(const MobileTabItem& item) {
    // front() on an empty list is undefined, so the empty stack has to be caught first.
    if (item.states.isEmpty()) return std::nullopt;
    return item.states.icons().front();
}

std::optional<QString> badgeText(const MobileTabItem& item) { return item.badge.text(); }

// Empty parts are not added, so no stray comma appears; with neither a state nor a badge the text
// is empty.
QString summary(const StateStack& states, const SectionBadge& badge) {
    QStringList parts;
    if (const auto label = states.label(); !label.empty()) parts << QString::fromStdString(label);
    if (badge.kind() != SectionBadge::Case::none) parts << badge.summary();
    return parts.join(QStringLiteral(", "));
}

bool isQuiet(const MobileTabItem& item) { return item.badge.kind() == SectionBadge::Case::none && item.states.isEmpty(); }

bool othersNeedAttention(const std::vector<MobileTabItem>& items, std::optional<MobileTab> selected) {
    // Without a selected tab every item counts as another one.
    return std::any_of(items.begin(), items.end(),
                       [&](const MobileTabItem& i) { return (!selected || i.tab != *selected) && !isQuiet(i); });
}

MobileTabBarItems::MobileTabBarItems(const std::vector<MobileTabItem>& items, std::optional<MobileTab> selected) {
    for (const auto& item : items) {
        bool onBar = false;
        switch (item.tab) {
        case MobileTab::workspaces:
        case MobileTab::chats: onBar = true; break;
        // The inbox is on the bar only while it has something to show or is selected. The second
        // condition keeps it there when reading the last message makes it quiet while it is open.
        case MobileTab::inbox: onBar = !isQuiet(item) || selected == MobileTab::inbox; break;
        case MobileTab::schedules:
        case MobileTab::dashboard:
        case MobileTab::friends: break;
        }
        (onBar ? bar_ : more_).push_back(item);
    }
}

SectionBadge MobileTabBarItems::moreBadge() const {
    std::vector<SectionBadge> badges;
    for (const auto& i : more_) badges.push_back(i.badge);
    return SectionBadge::combining(badges);
}

StateStack MobileTabBarItems::moreStates() const {
    std::vector<StateIcon> icons;
    for (const auto& i : more_) icons.insert(icons.end(), i.states.icons().begin(), i.states.icons().end());
    return StateStack(icons);
}

std::optional<StateIcon> MobileTabBarItems::moreState() const {
    // Goes through the combined stack, so the icon chosen is the first in the order StateStack
    // gives the icons of all these tabs.
    const auto states = moreStates();
    if (states.isEmpty()) return std::nullopt;
    return states.icons().front();
}

bool MobileTabBarItems::moreHolds(MobileTab tab) const {
    return std::any_of(more_.begin(), more_.end(), [&](const MobileTabItem& i) { return i.tab == tab; });
}

} // namespace mgkit
