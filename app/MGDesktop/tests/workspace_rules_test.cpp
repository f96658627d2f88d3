// The workspace screen's rules that need no host: the unified diff's sections and looks, the
// tab strip's scrolling, the drop index, the pane geometry, the archived list and the browser's
// addresses.
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "MGDesktop/Workspace/FilesPanelModel.hpp"
#include "MGDesktop/Workspace/WorkspacePanelRowModel.hpp"
#include "MGKit/Workspace/ArchivedChats.hpp"
#include "MGKit/Workspace/PaneGeometry.hpp"
#include "MGKit/Workspace/TabDrag.hpp"
#include "MGKit/Workspace/TabStripScroll.hpp"
#include "MGKit/Workspace/UnifiedDiff.hpp"

namespace mgkit {
namespace {

// The order matters: lib/a.c comes first and its path ends in a.c, so a search for the bare ending
// would stop at the wrong section.
const std::string twoFiles =
    "diff --git a/lib/a.c b/lib/a.c\nindex 1..2 100644\n--- a/lib/a.c\n+++ b/lib/a.c\n@@ -1 +1 @@\n-old\n+new\n"
    "diff --git a/a.c b/a.c\nindex 3..4 100644\n--- a/a.c\n+++ b/a.c\n@@ -1 +1 @@\n-x\n+y\n";

TEST(UnifiedDiff, FindsAFilesSectionByItsExactHeaderBeforeLongerPaths) {
    struct Case {
        std::string path;
        std::string startsWith; // empty: no section
    };
    const std::vector<Case> cases{
        {"a.c", "diff --git a/a.c b/a.c"},
        {"lib/a.c", "diff --git a/lib/a.c b/lib/a.c"},
        {"b.c", ""},
    };
    for (const auto& c : cases) {
        const auto s = unifiedDiff::section(twoFiles, c.path);
        if (c.startsWith.empty()) {
            EXPECT_EQ(s, "") << c.path;
            continue;
        }
        EXPECT_EQ(s.substr(0, c.startsWith.size()), c.startsWith) << c.path;
        // One section only: the next file's header is cut off.
        EXPECT_EQ(s.find("diff --git", 1), std::string::npos) << c.path;
    }
    // A renamed file is found by its new path's "+++" line.
    const std::string renamed = "diff --git a/old.txt b/new.txt\nsimilarity index 90%\n--- a/old.txt\n+++ b/new.txt\n";
    // The header names old.txt first, so no header with new.txt on both sides exists to match. The
    // diff holds one file, so its section is the whole text.
    EXPECT_EQ(unifiedDiff::section(renamed, "new.txt"), renamed);
    // Without such a header the looser tests still find it.
    const std::string loose = "diff --git a/x b/x\nBinary files differ for notes/x\n";
    // Here notes/x appears in neither the header nor a "+++" line, only in the sentence about
    // binary files.
    EXPECT_EQ(unifiedDiff::section(loose, "notes/x"), loose);
}

// Ink and tint are separate answers: an added or removed line keeps the plain ink and gets its
// colour from the tint. The longer prefixes have to win over the single signs, or "--- a/x" and
// "+++ b/x" would be tinted as a removed and an added line.
TEST(UnifiedDiff, StylesEachLineByItsFirstCharacters) {
    struct Case {
        std::string line;
        unifiedDiff::Ink ink;
        unifiedDiff::Tint tint;
    };
    using I = unifiedDiff::Ink;
    using T = unifiedDiff::Tint;
    const std::vector<Case> cases{
        {"@@ -1,2 +1,3 @@", I::hunk, T::none},    {"diff --git a/x b/x", I::header, T::none},
        {"index 1..2", I::header, T::none},       {"--- a/x", I::header, T::none},
        {"+++ b/x", I::header, T::none},          {"new file mode 100644", I::header, T::none},
        {"+added", I::plain, T::added},           {"-removed", I::plain, T::removed},
        {" context", I::plain, T::none},          {"\\ No newline at end of file", I::plain, T::none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(unifiedDiff::ink(c.line), c.ink) << c.line;
        EXPECT_EQ(unifiedDiff::tint(c.line), c.tint) << c.line;
    }
    const auto lines = unifiedDiff::lines("a\n\nb\n");
    // The text after the last newline counts as a line too: a, the gap, b and the end make four.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].text, " "); // an empty line keeps its height
    EXPECT_EQ(lines[3].text, " ");
    EXPECT_EQ(unifiedDiff::lines("").size(), 1u);
}

TEST(UnifiedDiff, ColoursAStatusByItsFirstCharacter) {
    using C = unifiedDiff::StatusColor;
    // "RM" is judged by its R alone, so the M after it doesn't make it orange.
    const std::vector<std::pair<std::string, C>> cases{{"A", C::green}, {"??", C::green}, {"D", C::red},
                                                       {"RM", C::purple}, {"M", C::orange}, {"", C::orange}};
    for (const auto& [status, colour] : cases) EXPECT_EQ(unifiedDiff::statusColor(status), colour) << status;
}

// The offset runs from minus the margin up to content + margin - container. For the wide strip
// that is -12 to 800 + 12 - 400 = 412. For the narrow one the sum is 300 + 12 - 400 = -88, below
// the start, so there is nowhere to scroll and scroll returns false.
TEST(TabStrip, ScrollsWithinItsBoundsAndFadesTheEndsWithMoreBeyond) {
    TabStripScrollModel fits;
    fits.setMargin(12);
    fits.setContainerWidth(400);
    fits.setContentWidth(300);
    fits.reportOffset(-12);
    EXPECT_FALSE(fits.scroll(10)); // the wheel passes on
    EXPECT_FALSE(fits.fadesLeading());
    EXPECT_FALSE(fits.fadesTrailing());

    TabStripScrollModel wide;
    wide.setMargin(12);
    wide.setContainerWidth(400);
    wide.setContentWidth(800);
    wide.reportOffset(-12);
    EXPECT_EQ(wide.geometry().highest(), 412);
    EXPECT_FALSE(wide.fadesLeading());
    EXPECT_TRUE(wide.fadesTrailing());
    // Half a point past the start is still taken as being at the start, while 1.1 points is not,
    // so tiny offsets don't make the fade flicker on.
    wide.reportOffset(-11.5);
    EXPECT_FALSE(wide.fadesLeading());
    wide.reportOffset(-10.9);
    EXPECT_TRUE(wide.fadesLeading());
    EXPECT_TRUE(wide.scroll(10000)); // stops at the end, still consumed
    EXPECT_EQ(wide.offset(), 412);
    EXPECT_TRUE(wide.fadesLeading());
    EXPECT_FALSE(wide.fadesTrailing());
    EXPECT_TRUE(wide.scroll(-10000));
    EXPECT_EQ(wide.offset(), -12);

    // A chip out of sight: the least move that shows it.
    wide.reveal(500, 100);
    EXPECT_EQ(wide.offset(), 200);
    wide.reveal(250, 50); // already in view
    EXPECT_EQ(wide.offset(), 200);
    // The chip lies left of the view, so this time its left edge decides and the offset becomes
    // 100.
    wide.reveal(100, 50);
    EXPECT_EQ(wide.offset(), 100);
}

// The sign is turned round on the way: a downward wheel step gives a positive, forward move. With
// the last argument false a delta counts lines of 16 points each; with true it is used as it is.
// In the tie, the horizontal 4 gives -4 where the vertical -4 would have given 4, so the sign
// shows which was taken.
TEST(TabStrip, TurnsWheelDeltasSideways) {
    EXPECT_EQ(sidewaysDelta(0, -1, false), 16);  // one line down
    EXPECT_EQ(sidewaysDelta(-3, 5, true), -5);   // the larger, vertical, delta wins
    EXPECT_EQ(sidewaysDelta(4, -4, true), -4);   // a tie takes the horizontal one
}

TEST(TabDrag, CountsTheChipsLeftOfThePointerAndClearsOnlyItsOwnKindOfHover) {
    // These are the chips' middles. Only a middle strictly left of the pointer counts, so x = 40
    // still gives 0 and 41 gives 1.
    const std::vector<std::optional<double>> m{40.0, 120.0, 200.0};
    const std::vector<std::pair<double, std::size_t>> cases{{10, 0}, {40, 0}, {41, 1}, {120, 1}, {130, 2}, {150, 2},
                                                           {250, 3}, {500, 3}};
    for (const auto& [x, index] : cases) EXPECT_EQ(insertionIndex(m, x), index) << x;
    // Only 40 is left of 150. The unmeasured chip adds nothing to the count, so the index can be
    // lower than the chip's real place.
    EXPECT_EQ(insertionIndex({40.0, std::nullopt, 200.0}, 150), 1u); // an unmeasured chip is skipped

    TabDragModel drag;
    drag.begin(WorkspaceTab::terminal(1));
    drag.hover({"p", PanePlacement::atEdge(PaneEdge::left)});
    // An exit clears the hover only if both the pane and the kind of placement match. Enter and
    // exit of neighbouring drop areas can arrive in either order, and a late exit must not wipe
    // the newer hover.
    drag.exit("p", PanePlacement::Case::tabBar); // the tab bar's exit keeps the content's hover
    ASSERT_TRUE(drag.preview("p").has_value());
    EXPECT_EQ(drag.preview("p")->kind, PanePlacement::Case::edge);
    EXPECT_FALSE(drag.preview("q").has_value());
    drag.exit("p", PanePlacement::Case::edge);
    EXPECT_FALSE(drag.preview("p").has_value());

    // The spy starts after the hovers above, so it counts just the two below.
    QSignalSpy changed(&drag, &TabDragModel::dropChanged);
    drag.hover({"p", PanePlacement::atIndex(2)});
    drag.hover({"p", PanePlacement::atIndex(2)});
    EXPECT_EQ(changed.count(), 1); // equal hovers are stored silently
}

// A layout without panes has no answer. With panes, the pane whose selected tab is the row's chat
// comes first, even when the layout's selected tab is elsewhere: c2 gives "right" though the
// terminal is selected on the left. Being merely present in a pane is not enough for that first
// rule.
TEST(PanelRowPlace, UnderThePaneOfTheRowChatElseOfTheSelectedTab) {
    using mgdesktop::panelRowPane;
    const auto chat = WorkspaceTab::session("c1");
    const auto other = WorkspaceTab::session("c2");
    const auto term = WorkspaceTab::terminal(4);
    // The selected tab is set apart from the list, so a pane can hold a chat without showing it,
    // as the left one does with c1.
    auto pane = [](std::string id, std::vector<WorkspaceTab> tabs, WorkspaceTab selected) {
        auto p = Pane::make(std::move(id), std::move(tabs));
        p.selected = selected;
        return PaneTree(p);
    };
    // Left: the terminal over the chat; right: the other chat.
    const auto tree = PaneTree::split(SplitAxis::horizontal, pane("left", {chat, term}, term), pane("right", {other}, other));
    struct Case {
        const char* name;
        std::optional<WorkspaceTab> selected;
        std::optional<std::string> rowChat;
        bool panes;
        std::optional<std::string> expected;
    } cases[] = {
        {"flat", chat, "c1", false, std::nullopt},
        {"the pane selecting the row chat", term, "c2", true, "right"},
        {"the row chat selected in no pane: the selected tab's pane", term, "c1", true, "left"},
        {"no row chat", other, std::nullopt, true, "right"},
        {"nothing selected, no row chat", std::nullopt, std::nullopt, true, std::nullopt},
    };
    for (const auto& c : cases) {
        WorkspaceLayout l;
        l.selected = c.selected;
        if (c.panes) l.panes = tree;
        EXPECT_EQ(panelRowPane(l, c.rowChat), c.expected) << c.name;
    }

    // The row model tells a change once, and is targeted only by a tab it would take.
    mgdesktop::WorkspacePanelRowModel row({"tabId"});
    QSignalSpy changed(&row, &mgdesktop::WorkspacePanelRowModel::changed);
    EXPECT_FALSE(row.shows());
    // The row is hidden and no tab is being dragged, so entering it must leave it untargeted.
    row.enter();
    EXPECT_FALSE(row.isTargeted());
    AgentPanel p;
    p.id = "p1";
    row.update(PanelRow{{p}, {}}, "left", std::nullopt, {{"agentPanel:p1", {"agentPanel:p1"}}}, {});
    // The same values again: only the first update may signal.
    row.update(PanelRow{{p}, {}}, "left", std::nullopt, {{"agentPanel:p1", {"agentPanel:p1"}}}, {});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(row.shows());
    EXPECT_EQ(row.paneId(), "left");
    EXPECT_EQ(row.chatChips()->count(), 1);
    // Empty, it still shows while a placed panel is dragged, so that it can be dropped back.
    row.update(PanelRow{}, std::nullopt, WorkspaceTab::agentPanel("p2"), {}, {});
    EXPECT_TRUE(row.shows());
    row.enter();
    EXPECT_TRUE(row.isTargeted());
    // The drag has ended without the row being told of an exit, so update itself has to drop the
    // target, and the empty row hides.
    row.update(PanelRow{}, std::nullopt, std::nullopt, {}, {});
    EXPECT_FALSE(row.isTargeted());
    EXPECT_FALSE(row.shows());
}

// Panes side by side add up with one point for the divider: 260 + 1 + 260 = 521. Stacked panes
// share the width, so the wider part decides: 521 against 260 stays 521.
TEST(PaneGeometry, GivesEachPaneItsRoomAndTheTreeItsMinimumWidth) {
    const auto pane = [](std::string id) { return PaneTree(Pane::make(std::move(id), {WorkspaceTab::terminal(1)})); };
    EXPECT_EQ(minWidth(pane("a")), 260);
    const auto side = PaneTree::split(SplitAxis::horizontal, pane("a"), pane("b"));
    EXPECT_EQ(minWidth(side), 521);
    EXPECT_EQ(minWidth(PaneTree::split(SplitAxis::vertical, side, pane("c"))), 521);

    // The divider's point comes off first, then the rest is halved: (1001 - 1) / 2 = 500, and the
    // second pane starts at 501.
    auto g = layoutPanes(side, 1001, 600, {});
    ASSERT_EQ(g.panes.size(), 2u);
    EXPECT_EQ(g.panes[0].frame, (Frame{0, 0, 500, 600}));
    EXPECT_EQ(g.panes[1].frame, (Frame{501, 0, 500, 600}));
    ASSERT_EQ(g.dividers.size(), 1u);
    // A divider dragged far left stops where the first pane keeps its minimum width.
    std::map<std::string, double> fractions{{"", dividerFraction(g.dividers[0], 10)}};
    g = layoutPanes(side, 1001, 600, fractions);
    EXPECT_EQ(g.panes[0].frame.width, 260);
}

// Thirty rows don't fill all of the 472 on offer, and three rows take 88 however much room there
// is.
TEST(ArchivedChats, ListHeightAndTexts) {
    EXPECT_EQ(archivedChats::listHeight(30, 500 - 28), 400);
    EXPECT_EQ(archivedChats::listHeight(3, 1e9), 88);
    EXPECT_EQ(archivedChats::listHeight(0, 1e9), 0);
    EXPECT_EQ(archivedChats::title(3), "Archived (3)");
    EXPECT_EQ(archivedChats::removeQuestion("Fix it"), "Remove \u201cFix it\u201d?");
    // A fixed time is passed in, so the texts don't depend on the clock.
    const std::int64_t now = 1'000'000'000'000;
    EXPECT_EQ(archivedChats::lastActivity(now - 5'000, now), "just now");
    EXPECT_EQ(archivedChats::lastActivity(now - 5 * 60'000, now), "5 minutes ago");
    EXPECT_EQ(archivedChats::lastActivity(now - 26 * 3'600'000LL, now), "yesterday");
    // Whole weeks only: 15 days are two weeks and a day, and the day is dropped.
    EXPECT_EQ(archivedChats::lastActivity(now - 15 * 86'400'000LL, now), "2 weeks ago");
}

TEST(FilesPanel, FormatsSizesAndKnowsImagesByName) {
    using mgdesktop::FilesPanelModel;
    EXPECT_EQ(FilesPanelModel::byteCount(512), "512 bytes");
    EXPECT_EQ(FilesPanelModel::byteCount(12'400), "12 KB");
    // Units are powers of 1000: 2'097'153 bytes are 2.1 MB, where steps of 1024 would give 2.0.
    EXPECT_EQ(FilesPanelModel::byteCount(2'097'153), "2.1 MB");
    // The ending is compared without regard to case, and a name with no ending, such as Makefile,
    // is no image.
    EXPECT_TRUE(FilesPanelModel::isImageName("shot.PNG"));
    EXPECT_FALSE(FilesPanelModel::isImageName("notes.txt"));
    EXPECT_FALSE(FilesPanelModel::isImageName("Makefile"));
}

} // namespace
} // namespace mgkit
