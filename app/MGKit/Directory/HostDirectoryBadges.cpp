// The badges and state stacks of the section buttons and of the mobile tabs.
#include <algorithm>

#include "MGKit/Directory/HostDirectory.hpp"
#include "MGKit/Records/Sessions.hpp"

namespace mgkit {

// Condenses the hosts' sessions and counts into one badge and one stack of state icons per tab.
// mobileTabs() asks mobileTab() for each tab in turn, which pairs a badge with icons for chats and
// schedules and leaves the icons empty for the rest. Schedule icons pass through the flattening
// here, which drops idle and sleeping, while chat icons are taken from each host's index as they
// are.
StateStack stateStack(const std::vector<AgentSession>& runs) {
    std::vector<StateIcon> icons;
    for (const auto& r : runs) {
        const auto stack = stateStack(r);
        for (auto icon : stack.icons())
            if (icon != StateIcon::idle && icon != StateIcon::sleeping) icons.push_back(icon);
    }
    return StateStack(icons);
}

SectionBadge HostDirectory::schedulesBadge() const {
    // Failures outrank the count: with five unread runs, one of them in error, the badge shows
    // attention and not 5. A failed run that has been read no longer raises it.
    if (hasUnseenCheckFailure()) return SectionBadge::attention();
    auto runs = scheduleRuns();
    if (std::any_of(runs.begin(), runs.end(), [](const AgentSession& s) { return s.activity == AgentActivity::Error && s.unread; }))
        return SectionBadge::attention();
    return SectionBadge::counting(unreadRunCount());
}

StateStack HostDirectory::chatsStates() const {
    std::vector<StateIcon> icons;
    for (auto* h : hosts_) {
        const auto states = h->freeChatIndex().states();
        icons.insert(icons.end(), states.icons().begin(), states.icons().end());
    }
    return StateStack(icons);
}

MobileTabItem HostDirectory::mobileTab(MobileTab tab) const {
    switch (tab) {
    case MobileTab::chats: return {tab, chatsBadge(), chatsStates()};
    case MobileTab::inbox: return {tab, inboxBadge(), {}};
    case MobileTab::schedules: return {tab, schedulesBadge(), schedulesStates()};
    case MobileTab::friends: return {tab, friendsSectionBadge(), {}};
    case MobileTab::workspaces:
    case MobileTab::dashboard: break;
    }
    return {tab, SectionBadge::none(), {}};
}

std::vector<MobileTabItem> HostDirectory::mobileTabs() const {
    std::vector<MobileTabItem> out;
    for (auto tab : allMobileTabs) out.push_back(mobileTab(tab));
    return out;
}

} // namespace mgkit
