// The phone tab bar's items: names and identifiers, which items sit on the bar and which behind
// "more", the badge and mark gathered there, and whether another tab wants the user.
#include <gtest/gtest.h>

#include "MGKit/Directory/MobileTabs.hpp"

namespace mgkit {
namespace { namespace MG_UNITY_ID {

// One item for each tab, in the order of allMobileTabs, without badges or marks. Tests start from
// this and change single items, so whatever the bar then shows comes from those changes.
std::vector<MobileTabItem> quietItems() {
    std::vector<MobileTabItem> out;
    for (auto tab : allMobileTabs) out.push_back({tab, SectionBadge::none(), {}});
    return out;
}

// Returns a reference into the list, so that tests can change an item in place; it stays valid
// only while the list does not grow. A tab that is not there throws, which fails the test instead
// of changing nothing.
MobileTabItem& itemOf(std::vector<MobileTabItem>& items, MobileTab tab) {
    for (auto& i : items)
        if (i.tab == tab) return i;
    throw std::logic_error("no such tab");
}

std::vector<MobileTab> tabsOf(const std::vector<MobileTabItem>& items) {
    std::vector<MobileTab> out;
    for (const auto& i : items) out.push_back(i.tab);
    return out;
}

TEST(MobileTabs, EveryTabHasItsNameAndIdentifierAndOnlyThoseNamesReadBack) {
    // The names follow the order of allMobileTabs and are read by the same index, so a new tab
    // needs its name here at the same place.
    const char* names[] = {"workspaces", "chats", "inbox", "schedules", "dashboard", "friends"};
    for (std::size_t i = 0; i < std::size(allMobileTabs); ++i) {
        EXPECT_EQ(rawValue(allMobileTabs[i]), names[i]);
        EXPECT_EQ(identifier(allMobileTabs[i]), QString(names[i]) + "-tab");
        EXPECT_EQ(mobileTabNamed(names[i]), allMobileTabs[i]);
    }
    // Reading back is exact: another case, the identifier's "-tab" ending and "more", which is no
    // tab, are all refused.
    for (const char* other : {"", "Chats", "more", "inbox-tab"}) EXPECT_FALSE(mobileTabNamed(other)) << other;
    EXPECT_EQ(std::vector<MobileTab>(barTabs.begin(), barTabs.end()), (std::vector<MobileTab>{MobileTab::workspaces, MobileTab::chats}));
}

TEST(MobileTabs, AQuietInboxIsOnTheBarOnlyWhileItIsTheSelectedTab) {
    using T = MobileTab;
    auto items = quietItems();
    struct Case {
        std::optional<T> selected;
        std::vector<T> bar, more;
    } cases[] = {
        {std::nullopt, {T::workspaces, T::chats}, {T::inbox, T::schedules, T::dashboard, T::friends}},
        {T::inbox, {T::workspaces, T::chats, T::inbox}, {T::schedules, T::dashboard, T::friends}},
        {T::schedules, {T::workspaces, T::chats}, {T::inbox, T::schedules, T::dashboard, T::friends}},
    };
    for (const auto& c : cases) {
        const MobileTabBarItems split(items, c.selected);
        EXPECT_EQ(tabsOf(split.bar()), c.bar);
        EXPECT_EQ(tabsOf(split.more()), c.more);
        // Selecting the inbox moves it to the bar, but selecting "schedules" leaves that tab
        // behind "more". The inbox alone is treated this way.
        EXPECT_EQ(split.moreHolds(T::inbox), c.selected != T::inbox);
        EXPECT_EQ(split.moreBadge(), SectionBadge::none());
        EXPECT_EQ(split.moreSummary(), "");
        EXPECT_FALSE(split.moreState());
    }
    EXPECT_FALSE(othersNeedAttention(items, std::nullopt));
}

TEST(MobileTabs, AnInboxWithUnreadStaysOnTheBarAndSaysHowMany) {
    auto items = quietItems();
    itemOf(items, MobileTab::inbox).badge = SectionBadge::counting(3);
    for (auto selected : {std::optional<MobileTab>{}, std::optional{MobileTab::friends}, std::optional{MobileTab::inbox}})
        EXPECT_FALSE(MobileTabBarItems(items, selected).moreHolds(MobileTab::inbox));
    // This refers to the item itself, so the checks on it must come before the item is replaced
    // below.
    const auto& inbox = itemOf(items, MobileTab::inbox);
    EXPECT_EQ(badgeText(inbox), "3");
    EXPECT_EQ(summary(inbox), "3 unread");
    // A count of unread is a badge and not a mark, so there is no state even though the item is
    // not quiet.
    EXPECT_FALSE(state(inbox));
    EXPECT_FALSE(isQuiet(inbox));
    // An inbox with marks but no badge is not quiet either.
    itemOf(items, MobileTab::inbox) = {MobileTab::inbox, SectionBadge::none(), StateStack{StateIcon::needsInput}};
    EXPECT_FALSE(MobileTabBarItems(items, std::nullopt).moreHolds(MobileTab::inbox));
}

TEST(MobileTabs, MoreGathersTheBadgesAndMarksOfWhatItHolds) {
    auto items = quietItems();
    itemOf(items, MobileTab::schedules).states = StateStack{StateIcon::doing};
    itemOf(items, MobileTab::friends).badge = SectionBadge::attention();
    itemOf(items, MobileTab::dashboard).badge = SectionBadge::counting(2);
    // Marks and badges of the bar's own items stay out of "more".
    itemOf(items, MobileTab::chats).states = StateStack{StateIcon::failed};
    const MobileTabBarItems split(items, std::nullopt);
    EXPECT_EQ(split.moreState(), StateIcon::doing);
    // A call for attention outranks counts: with 2 on the dashboard and "!" on friends, the badge
    // is "!" and the summary leaves the 2 out.
    EXPECT_EQ(split.moreBadge(), SectionBadge::attention());
    EXPECT_EQ(split.moreSummary(), "Working, Needs attention");
    EXPECT_EQ(badgeText(itemOf(items, MobileTab::friends)), "!");
    EXPECT_EQ(state(itemOf(items, MobileTab::chats)), StateIcon::failed);
    EXPECT_EQ(summary(itemOf(items, MobileTab::chats)), "Failed");

    // Counts alone add up; marks of several items make one stack, most pressing first.
    itemOf(items, MobileTab::friends).badge = SectionBadge::counting(5);
    itemOf(items, MobileTab::friends).states = StateStack{StateIcon::needsInput};
    // The bar is built anew after the items change, and the sum is now 2 from the dashboard and 5
    // from friends. The marks are sorted by urgency and not by tab, so "needs input" from friends
    // comes before "working" from schedules.
    const MobileTabBarItems counted(items, std::nullopt);
    EXPECT_EQ(counted.moreBadge(), SectionBadge::counting(7));
    EXPECT_EQ(counted.moreStates(), (StateStack{StateIcon::needsInput, StateIcon::doing}));
    EXPECT_EQ(counted.moreSummary(), "Needs input, Working, 7 unread");
}

TEST(MobileTabs, OthersNeedAttentionLooksPastTheSelectedTab) {
    auto items = quietItems();
    itemOf(items, MobileTab::schedules).states = StateStack{StateIcon::doing};
    itemOf(items, MobileTab::friends).badge = SectionBadge::attention();
    EXPECT_TRUE(othersNeedAttention(items, MobileTab::schedules));
    EXPECT_TRUE(othersNeedAttention(items, std::nullopt));
    itemOf(items, MobileTab::friends).badge = SectionBadge::none();
    // The running mark left on schedules belongs to the selected tab and does not count. With
    // friends selected the same mark is enough.
    EXPECT_FALSE(othersNeedAttention(items, MobileTab::schedules));
    EXPECT_TRUE(othersNeedAttention(items, MobileTab::friends));
}

} } // namespace
} // namespace mgkit
