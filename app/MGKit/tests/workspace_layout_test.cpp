/*
 * Pins down how the workspace's tabs and split panes are read, written and edited. Short makers
 * build tabs, panes and trees, so a test can state a whole expected tree and compare it by value.
 * The layout's edits have to keep two things in step: the tabs placed in the tree and the one tab
 * selected for the whole layout. Layouts are plain values, so tests copy a base and change the
 * copy. An agent panel may be a real tab or merely an overlay shown over a pane, and many cases
 * turn on that difference.
 */
#include <gtest/gtest.h>

#include <QString>

#include "MGKit/Layout/TabPlacement.hpp"
#include "MGKit/Layout/WorkspaceLayout.hpp"
#include "mg_proto/json/error.hpp"
#include "mg_proto/json/parse.hpp"
#include "mg_proto/json/write.hpp"

namespace mgkit {
namespace { namespace MG_UNITY_ID {

using Tab = WorkspaceTab;
using Tabs = std::vector<Tab>;
namespace json = mg_proto::json;

Tab s(const std::string& id) { return Tab::session(id); }
Tab t(std::uint32_t n) { return Tab::terminal(n); }
Tab ap(const std::string& id) { return Tab::agentPanel(id); }

// Without selected, the pane keeps the selection Pane::make chose. A given one is stored
// unchecked, which lets tests build panes whose selection is none of their tabs. shown is the bare
// panel name, without the "agentPanel:" prefix.
Pane pane(std::string id, Tabs tabs, std::optional<Tab> selected = {}, std::optional<std::string> shown = {}) {
    auto p = Pane::make(std::move(id), std::move(tabs));
    if (selected) p.selected = *selected;
    p.shownPanel = std::move(shown);
    return p;
}
PaneTree hsplit(PaneTree a, PaneTree b) { return PaneTree::split(SplitAxis::horizontal, std::move(a), std::move(b)); }
PaneTree vsplit(PaneTree a, PaneTree b) { return PaneTree::split(SplitAxis::vertical, std::move(a), std::move(b)); }
WorkspaceLayout layout(std::optional<PaneTree> panes, std::optional<Tab> selected) {
    return WorkspaceLayout{{PanelKind::changes}, std::move(selected), std::move(panes), std::nullopt};
}
std::vector<std::string> ids(const Tabs& tabs) {
    std::vector<std::string> out;
    for (const auto& x : tabs) out.push_back(x.id());
    return out;
}

TEST(WorkspaceTab, TextFormsParse) {
    struct Case {
        const char* text;
        std::optional<Tab> tab;
    };
    // Terminal numbers fill 32 unsigned bits: 4294967295 parses and one more is refused. A sign is
    // allowed if the value fits, so "+7" and "-0" pass but "-1" does not. The text is split at its
    // first colon, so "session:a:b" names the session "a:b", and panel names must match in case.
    const Case cases[] = {
        {"terminal:4294967295", t(4294967295u)}, {"terminal:4294967296", std::nullopt}, {"terminal:-1", std::nullopt},
        {"terminal:x1", std::nullopt}, {"terminal:", std::nullopt}, {"terminal:+7", t(7)},
        {"terminal:-0", t(0)}, {"panel:files", Tab::panel(PanelKind::files)}, {"panel:Files", std::nullopt},
        {"agentPanel:p:1", ap("p:1")}, {"session", std::nullopt}, {":x", std::nullopt},
        {"session:a:b", s("a:b")}, {"window:1", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(Tab::fromId(c.text), c.tab) << c.text;
    for (const auto& tab : {s("c1"), t(0), t(12), Tab::panel(PanelKind::changes), Tab::panel(PanelKind::browser), ap("p")})
        EXPECT_EQ(Tab::fromId(tab.id()), tab) << tab.id();
    // A session with an empty name can be made and written, but its text does not parse back, so
    // the round trip holds only for names that are not empty.
    EXPECT_EQ(Tab::fromId(s("").id()), std::nullopt);
}

TEST(WorkspaceLayoutValues, PanelsEdgesAndTreeQueries) {
    EXPECT_EQ(availablePanels(false), (std::vector<PanelKind>{PanelKind::files, PanelKind::browser}));
    EXPECT_EQ(availablePanels(true), (std::vector<PanelKind>{PanelKind::changes, PanelKind::files, PanelKind::browser}));
    EXPECT_EQ(title(PanelKind::changes), "Changes");
    EXPECT_EQ(symbol(PanelKind::browser), "globe");
    EXPECT_EQ(panelKind("Browser"), std::nullopt);

    // A and B stand side by side above C. The top trailing pane is thus B, the right one of the
    // upper half, and tabs are listed with a split's first side before its second.
    auto tree = vsplit(hsplit(pane("A", {s("a")}), pane("B", {s("b")})), pane("C", {s("c")}));
    EXPECT_EQ(tree.topTrailingPane().id, "B");
    EXPECT_EQ(ids(tree.tabs()), (std::vector<std::string>{"session:a", "session:b", "session:c"}));

    // The overlay hides the pane's own tab: paneShowing finds the panel and no longer finds "x",
    // though "x" is still selected. paneContaining and contains look at tabs alone, so they do not
    // find the panel.
    PaneTree overlay(pane("root", {s("x")}, {}, "p"));
    EXPECT_EQ(overlay.panes().front().shown(), ap("p"));
    EXPECT_TRUE(overlay.paneShowing(ap("p")));
    EXPECT_FALSE(overlay.paneContaining(ap("p")));
    EXPECT_FALSE(overlay.contains(ap("p")));
    EXPECT_FALSE(overlay.paneShowing(s("x")));

    struct EdgeCase {
        double x, y;
        PaneEdge edge;
    };
    // The nearest side wins, and a tie goes to the left, as at the centre and at (0.2, 0.2). A
    // point outside, such as x = -3, still gets an edge.
    for (auto c : {EdgeCase{0.5, 0.5, PaneEdge::left}, EdgeCase{0.9, 0.5, PaneEdge::right},
                   EdgeCase{0.5, 0.1, PaneEdge::top}, EdgeCase{0.5, 0.95, PaneEdge::bottom},
                   EdgeCase{0.2, 0.2, PaneEdge::left}, EdgeCase{-3, 0.5, PaneEdge::left}})
        EXPECT_EQ(nearestEdge(c.x, c.y, 1, 1), c.edge) << c.x << "," << c.y;
    EXPECT_EQ(nearestEdge(90, 50, 100, 100), PaneEdge::right);
    EXPECT_EQ(nearestEdge(5, 5, 0, 0), PaneEdge::left); // no size: no crash
}

TEST(WorkspaceLayoutJson, RoundTripsAndKeepsTheStoredShape) {
    auto root = pane("root", {s("c1"), Tab::panel(PanelKind::files)}, s("c1"), "ap1");
    auto right = pane("R", {t(2)});
    WorkspaceLayout l{{PanelKind::changes, PanelKind::browser}, s("c1"), hsplit(root, right), "http://127.0.0.1:3000"};
    auto v = l.json();
    EXPECT_EQ(WorkspaceLayout::fromJson(v), l);
    // The stored form, through text.
    std::string text;
    json::write_value(text, v);
    EXPECT_EQ(WorkspaceLayout::fromJson(json::parse(text)), l);
    const auto* panes = v.find("panes");
    ASSERT_TRUE(panes && panes->find("split"));
    const auto& second = *panes->find("split")->find("second")->find("pane")->find("_0");
    // A tab is stored as an object with its kind as the key and its value under "_0", so terminal
    // 2 is {"terminal":{"_0":2}}. Saved layouts depend on these names.
    EXPECT_EQ(second.find("tabs")->as_array().front().find("terminal")->find("_0")->as_uint(), 2u);
    // A value that is not set has no key at all, rather than a null; the bare layout below is
    // therefore an object with "panels" alone.
    EXPECT_EQ(second.find("shownPanel"), nullptr);

    WorkspaceLayout bare{{PanelKind::files}, {}, {}, {}};
    EXPECT_EQ(bare.json().as_object().size(), 1u);
    EXPECT_EQ(WorkspaceLayout::fromJson(json::parse(R"({"panels":[]})")), (WorkspaceLayout{}));
    // Unknown keys are ignored.
    EXPECT_EQ(ProjectTemplate::fromJson(json::parse(R"({"panels":["files"],"theme":"dark"})")),
              (ProjectTemplate{{PanelKind::files}, std::nullopt}));
    // A pane whose selection is not among its tabs is read as stored.
    auto odd = WorkspaceLayout::fromJson(json::parse(
        R"({"panels":[],"panes":{"pane":{"_0":{"id":"root","tabs":[],"selected":{"session":{"_0":"x"}}}}}})"));
    EXPECT_TRUE(odd.panes->panes().front().tabs.empty());
}

TEST(WorkspaceLayoutJson, RefusesBadDocuments) {
    // "panels" is required, even if empty, and its names must match in case. The other keys may be
    // missing, but a present one with a wrong type, a negative terminal number or an unknown axis
    // refuses the whole document instead of being dropped.
    const char* bad[] = {
        "{}",
        R"({"panels":["Changes"]})",
        R"({"panels":"changes"})",
        R"({"panels":[],"selected":{"terminal":{"_0":-1}}})",
        R"({"panels":[],"selected":{"session":{}}})",
        R"({"panels":[],"browserURL":3})",
        R"({"panels":[],"panes":{"split":{"axis":"diagonal","first":{},"second":{}}}})",
        "[]",
    };
    for (const char* text : bad) EXPECT_THROW(WorkspaceLayout::fromJson(json::parse(text)), json::Error) << text;
    try {
        // A tree node must be either a pane or a split, so an object with both keys is refused; by
        // the same rule a selection with no key is refused at the end.
        WorkspaceLayout::fromJson(json::parse(R"({"panels":[],"panes":{"pane":{},"split":{}}})"));
        FAIL();
    } catch (const json::Error& e) {
        EXPECT_NE(std::string(e.what()).find("Invalid number of keys found, expected one."), std::string::npos);
    }
    EXPECT_THROW(WorkspaceLayout::fromJson(json::parse(R"({"panels":[],"selected":{}})")), json::Error);
}

TEST(WorkspaceLayoutJson, DeepSplitsAreRefused) {
    auto nested = [](std::size_t depth) {
        PaneTree tree(pane("p0", {s("0")}));
        for (std::size_t i = 1; i <= depth; ++i)
            tree = hsplit(pane("p" + std::to_string(i), {s(std::to_string(i))}), tree);
        return layout(tree, std::nullopt).json();
    };
    // The limit itself is still accepted, and one level more is refused with the same error type
    // as any other bad document.
    EXPECT_NO_THROW(WorkspaceLayout::fromJson(nested(WorkspaceLayout::maxDepth)));
    EXPECT_THROW(WorkspaceLayout::fromJson(nested(WorkspaceLayout::maxDepth + 1)), json::Error);
}

TEST(PaneFilter, SelectionMovesToTheNextKeptTab) {
    auto p = pane("x", {s("A"), s("B"), s("C"), s("D")}, s("B"));
    // Makes a filter that keeps the tabs whose names are not in the set. The set is captured by
    // value, since the returned lambda outlives the parameter.
    auto keepOut = [](std::set<std::string> out) {
        return [out](const Tab& tab) { return !out.contains(tab.name()); };
    };
    // The search goes to the right of the old selection first: with B and C out, B gives way to D.
    // Only when nothing is left on that side does it turn back, here to A. A pane left without
    // tabs yields no pane at all.
    EXPECT_EQ(p.filter(keepOut({"B", "C"}))->selected, s("D"));
    EXPECT_EQ(p.filter(keepOut({"B", "C", "D"}))->selected, s("A"));
    EXPECT_FALSE(p.filter(keepOut({"A", "B", "C", "D"})));
    // A stored pane whose selection is none of its tabs still gets a valid one.
    auto foreign = pane("x", {s("A"), s("B")}, s("Z"));
    EXPECT_EQ(foreign.filter(keepOut({}))->selected, s("B"));
}

TEST(PaneTreeEdits, RemovingCollapsesSplits) {
    auto tree = hsplit(pane("X", {s("A")}), pane("Y", {s("B"), s("C")}));
    // X loses its last tab, so the pane goes and the split is replaced by its other side. No empty
    // pane remains in the tree.
    EXPECT_EQ(tree.removing(s("A")), PaneTree(pane("Y", {s("B"), s("C")})));
    EXPECT_EQ(tree.removing(s("B")), hsplit(pane("X", {s("A")}), pane("Y", {s("C")})));
    // Removing an agent panel clears its overlay.
    PaneTree shown(pane("X", {s("A")}, {}, "p"));
    EXPECT_EQ(shown.removing(ap("p"))->panes().front().shownPanel, std::nullopt);
    // Inserting beside a pane that is not there returns the tree as it was, so the new pane and
    // its tab are not placed anywhere.
    EXPECT_EQ(tree.inserting(pane("N", {s("D")}), PaneEdge::left, "nope"), tree);
}

TEST(WorkspaceLayoutResolve, Table) {
    // No panes yet: the existing tabs make the root pane; agent panels get no tab.
    auto fresh = layout(std::nullopt, std::nullopt).resolved({s("s1"), t(3), ap("p")});
    EXPECT_EQ(fresh.panes, PaneTree(pane("root", {s("s1"), t(3)})));
    EXPECT_EQ(fresh.selected, s("s1"));

    // The panel is the layout's selection here, so unlike the one above it does get a tab;
    // otherwise the selected tab would have no place.
    auto onlyPanel = layout(std::nullopt, ap("p")).resolved({ap("p")});
    EXPECT_EQ(onlyPanel.panes, PaneTree(pane("root", {ap("p")})));
    EXPECT_EQ(onlyPanel.selected, ap("p"));

    // A new chat joins the pane that showed the selection.
    auto two = layout(hsplit(pane("X", {s("a")}), pane("Y", {s("b")})), s("b"));
    // Y holds the selected "b", so "new" is appended there and not to X. The selection does not
    // move: a tab that merely turned up must not take the reader away from the open one.
    auto grown = two.resolved({s("a"), s("b"), s("new")});
    EXPECT_EQ(grown.panes->pane("Y")->tabs, (Tabs{s("b"), s("new")}));
    EXPECT_EQ(grown.panes->pane("Y")->selected, s("b"));
    EXPECT_EQ(grown.selected, s("b"));

    // The selected chat was deleted: the anchor pane's tab becomes the selection.
    auto gone = layout(PaneTree(pane("X", {s("a"), s("b")}, s("b"))), s("b")).resolved({s("a")});
    EXPECT_EQ(gone.selected, s("a"));
    EXPECT_EQ(gone.panes, PaneTree(pane("X", {s("a")})));

    // Nothing exists any more.
    auto empty = two.resolved({});
    // With no tabs left the tree itself is dropped, so code that reads panes has to expect nullopt
    // and not an empty pane.
    EXPECT_EQ(empty.panes, std::nullopt);
    EXPECT_EQ(empty.selected, std::nullopt);

    // The host's selection wins over the one inside the layout.
    auto followed = two.following(s("a"), {s("a"), s("b")});
    EXPECT_EQ(followed.selected, s("a"));
    // A selection that names no existing tab is ignored, and the layout's own "b" stays.
    EXPECT_EQ(two.following(s("zzz"), {s("a"), s("b")}).selected, s("b"));
}

// A tab made from the menu of pane X while pane Y holds the selection opens in X, whether the
// host's news of the tab (a reconcile that places it beside the selection) or the creation's
// reply comes first.
TEST(WorkspaceLayoutSelectMade, OpensInThePaneThatAskedInEitherOrder) {
    const auto two = layout(hsplit(pane("X", {s("a")}), pane("Y", {s("b")})), s("b"));
    const auto made = t(9);
    struct Case {
        const char* order;
        bool eventFirst;
    } cases[] = {{"event, then reply", true}, {"reply, then event", false}};
    for (const auto& c : cases) {
        auto l = two;
        if (c.eventFirst) {
            // The news alone puts the new tab in Y, beside the selected "b". selectMade then has
            // to move it to X, not just add it there, or the tab would stand in two panes.
            l = l.resolved({s("a"), s("b"), made});
            ASSERT_EQ(l.panes->pane("Y")->tabs, (Tabs{s("b"), made})) << c.order;
        }
        selectMade(l, made, "X");
        // In this order the tab already stands in X when the news comes, and reconciling has to
        // leave it there instead of placing it beside the selection a second time.
        if (!c.eventFirst) l = l.following(l.selected, {s("a"), s("b"), made});
        EXPECT_EQ(l.panes->pane("X")->tabs, (Tabs{s("a"), made})) << c.order;
        EXPECT_EQ(l.panes->pane("Y")->tabs, (Tabs{s("b")})) << c.order;
        EXPECT_EQ(l.panes->pane("X")->selected, made) << c.order;
        EXPECT_EQ(l.selected, made) << c.order;
    }
    // Without a pane named (the flat bar), or naming one that is gone, it is only selected
    // where it stands.
    for (const std::optional<std::string>& named : {std::optional<std::string>{}, std::optional<std::string>{"gone"}}) {
        auto l = two.resolved({s("a"), s("b"), made});
        selectMade(l, made, named);
        EXPECT_EQ(l.panes->pane("Y")->tabs, (Tabs{s("b"), made}));
        EXPECT_EQ(l.selected, made);
    }
}

TEST(WorkspaceLayoutSelect, Table) {
    auto base = layout(hsplit(pane("P", {s("a")}), pane("Q", {s("b")})), s("a"));

    auto l = base;
    // The pane argument counts only for a tab without a place: "b" stays in Q although P was asked
    // for.
    l.select(s("b"), "P"); // already placed: only focused there
    EXPECT_EQ(l.panes->pane("P")->tabs, Tabs{s("a")});
    EXPECT_EQ(l.selected, s("b"));

    l = base;
    l.select(s("c"), "Q"); // no place yet: appended to the asked pane
    EXPECT_EQ(l.panes->pane("Q")->tabs, (Tabs{s("b"), s("c")}));
    EXPECT_EQ(l.panes->pane("Q")->selected, s("c"));

    l = base;
    l.select(s("c"), "gone"); // unknown pane: the pane showing the old selection
    EXPECT_EQ(l.panes->pane("P")->tabs, (Tabs{s("a"), s("c")}));

    l = base;
    l.select(ap("x"), "Q"); // an agent panel is shown over the pane
    EXPECT_EQ(l.panes->pane("Q")->shownPanel, "x");
    EXPECT_EQ(l.panes->pane("Q")->tabs, Tabs{s("b")});
    // A panel lies over one pane at a time, so showing it over P takes it off Q. The panes' tabs
    // are not touched by either step.
    l.select(ap("x"), "P"); // and its overlay moves
    EXPECT_EQ(l.panes->pane("Q")->shownPanel, std::nullopt);
    EXPECT_EQ(l.panes->pane("P")->shownPanel, "x");
    EXPECT_EQ(l.selected, ap("x"));
    l.select(s("a")); // choosing a tab of the pane clears its overlay
    EXPECT_EQ(l.panes->pane("P")->shownPanel, std::nullopt);

    l = layout(hsplit(pane("P", {s("a")}), pane("Q", {s("b"), ap("x")}, s("b"))), s("a"));
    // The same panel as a real tab is treated like any other tab: it is selected where it stands,
    // and P gets no overlay, so it never shows twice.
    l.select(ap("x"), "P"); // a real tab in Q is selected in Q instead
    EXPECT_EQ(l.panes->pane("Q")->selected, ap("x"));
    EXPECT_EQ(l.panes->pane("P")->shownPanel, std::nullopt);

    l = layout(std::nullopt, std::nullopt);
    // Without a tree there is nowhere to put the tab, so only the selection is recorded; select
    // does not build a root pane as resolved does.
    l.select(s("z"));
    EXPECT_EQ(l.selected, s("z"));
    EXPECT_EQ(l.panes, std::nullopt);
}

TEST(WorkspaceLayoutMove, Table) {
    auto base = layout(hsplit(pane("X", {s("A"), s("B"), s("C")}), pane("Y", {s("D")})), s("A"));
    auto l = base;
    // The index refers to the list before the tab is taken out. In A, B, C position 3 is the end,
    // which gives B, C, A; counted after the removal it would lie beyond the two tabs left.
    EXPECT_TRUE(l.move(s("A"), "X", 3));
    EXPECT_EQ(l.panes->pane("X")->tabs, (Tabs{s("B"), s("C"), s("A")}));
    EXPECT_EQ(l.panes->pane("X")->selected, s("A"));
    l = base;
    // Dropping a tab where it already stands is a success that changes no order, so a true result
    // does not mean that the layout differs.
    EXPECT_TRUE(l.move(s("A"), "X", 0));
    EXPECT_EQ(l.panes->pane("X")->tabs, (Tabs{s("A"), s("B"), s("C")}));
    l = base;
    EXPECT_TRUE(l.move(s("D"), "X", 1)); // Y empties and its split collapses
    EXPECT_EQ(l.panes, PaneTree(pane("X", {s("A"), s("D"), s("B"), s("C")}, s("D"))));
    EXPECT_EQ(l.selected, s("D"));
    l = base;
    EXPECT_TRUE(l.move(s("D"), "Y", 0)); // its own only tab: no change
    EXPECT_EQ(l.panes, base.panes);
    // Outside the conditions nothing changes and no tab is lost.
    l = base;
    EXPECT_FALSE(l.move(s("A"), "nope", 0));
    // Y has a single tab, so index 5 is refused rather than brought into range. The check has to
    // come before the tab leaves X, or a refused move would lose it.
    EXPECT_FALSE(l.move(s("A"), "Y", 5));
    EXPECT_EQ(l, base);
}

TEST(WorkspaceLayoutSplit, Table) {
    auto l = layout(PaneTree(pane("X", {s("A"), s("B")})), s("A"));
    EXPECT_TRUE(l.canSplit(s("A"), "X"));
    // An unknown pane id does not by itself make canSplit refuse, so true is no proof that the
    // pane exists.
    EXPECT_TRUE(l.canSplit(s("A"), "nope"));
    auto right = l;
    ASSERT_TRUE(right.split(s("A"), PaneEdge::right, "X"));
    ASSERT_TRUE(right.panes->isSplit());
    EXPECT_EQ(right.panes->axis(), SplitAxis::horizontal);
    // The new pane goes on the side of the named edge: second for the right edge, first for the
    // top edge below. The axis follows from the edge too, horizontal for right and vertical for
    // top.
    EXPECT_EQ(right.panes->first(), PaneTree(pane("X", {s("B")})));
    const auto& made = *right.panes->second().leaf();
    EXPECT_EQ(made.tabs, Tabs{s("A")});
    // The new pane needs an id unlike the others in the tree. It has the 36 characters of a UUID
    // with hyphens and without braces, in upper case.
    EXPECT_EQ(made.id.size(), 36u);
    EXPECT_EQ(QString::fromStdString(made.id).toUpper().toStdString(), made.id);
    EXPECT_EQ(right.selected, s("A"));

    auto top = l;
    ASSERT_TRUE(top.split(s("B"), PaneEdge::top, "X"));
    EXPECT_EQ(top.panes->axis(), SplitAxis::vertical);
    EXPECT_EQ(top.panes->first().leaf()->tabs, Tabs{s("B")});

    auto single = layout(PaneTree(pane("X", {s("A")})), s("A"));
    // A is the only tab of X, so splitting it off would leave X empty and end with one pane again.
    // The request is refused, and the layout must come out unchanged.
    EXPECT_FALSE(single.canSplit(s("A"), "X"));
    EXPECT_FALSE(single.split(s("A"), PaneEdge::left, "X"));
    EXPECT_FALSE(single.split(s("Q"), PaneEdge::left, "nope"));
    EXPECT_EQ(single, layout(PaneTree(pane("X", {s("A")})), s("A")));
}

TEST(WorkspaceLayoutClose, PanesAndTabs) {
    auto l = layout(hsplit(pane("X", {s("A")}), pane("Y", {s("B"), s("C")}, s("C"), "p")), ap("p"));
    // Y's tabs are not closed with it; they join X after its own tab, and X keeps its selection.
    // The overlay "p" goes with Y, and as it was the layout's selection, A takes over.
    ASSERT_TRUE(l.closePane("Y"));
    EXPECT_EQ(l.panes, PaneTree(pane("X", {s("A"), s("B"), s("C")}, s("A"))));
    EXPECT_EQ(l.selected, s("A"));
    EXPECT_FALSE(l.closePane("X")); // the only pane stays

    struct Case {
        Tabs tabs;
        Tab selected, removed;
        std::optional<Tab> next;
    };
    // After the selected tab is removed, its right neighbour is selected, or the left one if it
    // was the last: B gives C, C gives B. Removing a tab that is not selected leaves the selection
    // alone, and removing the single tab leaves none.
    const Case cases[] = {{{s("A"), s("B"), s("C")}, s("B"), s("B"), s("C")},
                          {{s("A"), s("B"), s("C")}, s("C"), s("C"), s("B")},
                          {{s("A")}, s("A"), s("A"), std::nullopt},
                          {{s("A"), s("B")}, s("A"), s("B"), s("A")}};
    for (const auto& c : cases) {
        auto k = layout(PaneTree(pane("X", c.tabs, c.selected)), c.selected);
        k.removeTab(c.removed);
        EXPECT_EQ(k.selected, c.next) << c.removed.id();
    }
    auto last = layout(PaneTree(pane("X", {s("A")})), s("A"));
    last.removeTab(s("A"));
    EXPECT_EQ(last.panes, std::nullopt);

    // An agent panel only shown over a pane: its overlay goes, the first pane's tab is selected.
    auto over = layout(hsplit(pane("X", {s("A")}), pane("Y", {s("B")}, {}, "p")), ap("p"));
    over.removeTab(ap("p"));
    EXPECT_EQ(over.panes->pane("Y")->shownPanel, std::nullopt);
    EXPECT_EQ(over.selected, s("A"));
}

TEST(WorkspaceLayoutHide, SelectionFallsBackInItsPane) {
    auto l = layout(hsplit(pane("X", {s("A")}), pane("Y", {s("B"), s("C")}, s("B"))), s("B"));
    // hiding returns a new layout and leaves l as it was, so the four calls do not build on each
    // other.
    auto h = l.hiding({s("B")});
    EXPECT_EQ(h.selected, s("C"));
    // With every tab hidden there is no selection at all, even though the tabs still exist in l.
    EXPECT_EQ(l.hiding({s("A"), s("B"), s("C")}).selected, std::nullopt);
    EXPECT_EQ(l.hiding({s("A")}).selected, s("B"));
    // All of Y is hidden, so the fallback leaves the pane and takes A from X. As long as Y has a
    // visible tab, as in the first call, that one is preferred.
    auto gone = l.hiding({s("B"), s("C")});
    EXPECT_EQ(gone.selected, s("A"));
}

} } // namespace
} // namespace mgkit
