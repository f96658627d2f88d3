/*
 * Implements the workspace's value types: tabs, panes that hold tabs, and a binary tree whose
 * leaves are panes and whose inner nodes are splits. Lookups on the tree flatten it into panes,
 * first child before second, and return copies. The JSON half writes a layout with small builders
 * and reads it back with matching readers, which throw mg_proto::json::Error at the first value
 * that does not fit. Each enum's raw word is used for writing and reading alike, so changing one
 * makes stored layouts unreadable.
 */
#include "MGKit/Layout/WorkspaceLayout.hpp"

#include <charconv>

#include "mg_proto/json/error.hpp"

namespace mgkit {

using mg_proto::json::Member;
using mg_proto::json::Value;

std::string_view rawValue(SplitAxis axis) { return axis == SplitAxis::horizontal ? "horizontal" : "vertical"; }

std::optional<SplitAxis> splitAxis(std::string_view raw) {
    if (raw == "horizontal") return SplitAxis::horizontal;
    if (raw == "vertical") return SplitAxis::vertical;
    return std::nullopt;
}

// The left and right edges lie along a horizontal split, whose children sit side by side; top and
// bottom belong to a vertical one. Together with isLeading this turns an edge into an axis and a
// side.
SplitAxis axis(PaneEdge edge) {
    return edge == PaneEdge::left || edge == PaneEdge::right ? SplitAxis::horizontal : SplitAxis::vertical;
}

bool isLeading(PaneEdge edge) { return edge == PaneEdge::left || edge == PaneEdge::top; }

// Distances are fractions of the pane's size, so a wide pane does not favour top and bottom. At x
// 90, y 50 in a 100 by 100 pane, right is about 0.1 away and wins over top and bottom at 0.5.
PaneEdge nearestEdge(double x, double y, double width, double height) {
    // A pane of no size has its middle everywhere.
    const double fx = width > 0 ? x / width : 0.5;
    const double fy = height > 0 ? y / height : 0.5;
    PaneEdge best = PaneEdge::left;
    double distance = fx;
    const std::pair<PaneEdge, double> others[] = {{PaneEdge::right, 1 - fx}, {PaneEdge::top, fy}, {PaneEdge::bottom, 1 - fy}};
    // Only a strictly smaller distance replaces the best one, so ties go to the earlier edge in
    // the order left, right, top, bottom. The exact middle gives left.
    for (auto [edge, d] : others)
        if (d < distance) {
            best = edge;
            distance = d;
        }
    return best;
}

std::string_view rawValue(PanelKind kind) {
    switch (kind) {
    case PanelKind::changes: return "changes";
    case PanelKind::files: return "files";
    case PanelKind::browser: return "browser";
    }
    return "files";
}

std::string_view title(PanelKind kind) {
    switch (kind) {
    case PanelKind::changes: return "Changes";
    case PanelKind::files: return "Files";
    case PanelKind::browser: return "Browser";
    }
    return "Files";
}

std::string_view symbol(PanelKind kind) {
    switch (kind) {
    case PanelKind::changes: return "plusminus";
    case PanelKind::files: return "folder";
    case PanelKind::browser: return "globe";
    }
    return "folder";
}

// Compares against rawValue, so the two directions cannot drift apart. The match is exact,
// including case.
std::optional<PanelKind> panelKind(std::string_view raw) {
    for (auto k : allPanelKinds)
        if (rawValue(k) == raw) return k;
    return std::nullopt;
}

// The changes panel is offered only for a git project.
std::vector<PanelKind> availablePanels(bool isGit) {
    if (isGit) return {allPanelKinds.begin(), allPanelKinds.end()};
    return {PanelKind::files, PanelKind::browser};
}

// ---- tabs ----

namespace {

// Accepts one leading "+" and leading zeros: "+7" and "007" both give 7. "7a" fails because the
// parse stops before the end, and "4294967296" because it exceeds 32 bits.
std::optional<std::uint32_t> terminalNumber(std::string_view s) {
    if (s == "-0") return 0;
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty() || s.front() < '0' || s.front() > '9') return std::nullopt;
    std::uint32_t n = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return n;
}

} // namespace

// Splits at the first colon only, so a name may contain more of them: "session:a:b" is the session
// "a:b". An empty kind or an empty rest gives none.
std::optional<WorkspaceTab> WorkspaceTab::fromId(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size()) return std::nullopt;
    const auto kind = text.substr(0, colon);
    const auto rest = text.substr(colon + 1);
    if (kind == "session") return session(std::string(rest));
    if (kind == "agentPanel") return agentPanel(std::string(rest));
    if (kind == "panel") {
        if (auto k = mgkit::panelKind(rest)) return panel(*k);
        return std::nullopt;
    }
    if (kind == "terminal") {
        if (auto n = terminalNumber(rest)) return terminal(*n);
        return std::nullopt;
    }
    return std::nullopt;
}

// The text fromId reads back. Terminal numbers come out in plain form, so a tab read from
// "terminal:+7" has the id "terminal:7".
std::string WorkspaceTab::id() const {
    switch (kind_) {
    case Kind::session: return "session:" + name_;
    case Kind::terminal: return "terminal:" + std::to_string(number_);
    case Kind::panel: return "panel:" + std::string(rawValue(panelKind()));
    case Kind::agentPanel: return "agentPanel:" + name_;
    }
    return {};
}

// ---- panes ----

Pane Pane::make(std::string id, std::vector<WorkspaceTab> tabs) {
    // Copied before `tabs` is moved from. There must be at least one tab, since front() on an
    // empty vector is undefined.
    auto first = tabs.front();
    return Pane{std::move(id), std::move(tabs), std::move(first), std::nullopt};
}

bool Pane::holds(const WorkspaceTab& tab) const { return std::find(tabs.begin(), tabs.end(), tab) != tabs.end(); }

// Keeps the selection if its tab survives, else takes the next kept tab after it, else the last
// kept one. With a, b, c, d and b selected, dropping b and c selects d; dropping b, c and d
// selects a. A pane left without tabs becomes none.
std::optional<Pane> Pane::filter(const TabTest& keep) const {
    std::vector<WorkspaceTab> kept;
    std::optional<WorkspaceTab> after; // the first kept tab after the old selection
    bool passedSelected = false;
    for (const auto& t : tabs) {
        const bool k = keep(t);
        if (k) kept.push_back(t);
        if (passedSelected && k && !after) after = t;
        if (t == selected) passedSelected = true;
    }
    if (kept.empty()) return std::nullopt;
    Pane out{id, kept, kept.back(), std::nullopt};
    // The shown panel is tested as an agentPanel tab of its own, so it goes when the test rejects
    // that tab, whether or not it is among `tabs`.
    if (shownPanel && keep(WorkspaceTab::agentPanel(*shownPanel))) out.shownPanel = shownPanel;
    if (std::find(kept.begin(), kept.end(), selected) != kept.end())
        out.selected = selected;
    else if (after)
        out.selected = *after;
    return out;
}

// ---- trees ----

PaneTree::PaneTree(Pane pane) : node_(std::move(pane)) {}

// The children move into a shared const node, which is not edited afterwards: a changed tree is
// built from new splits.
PaneTree PaneTree::split(SplitAxis axis, PaneTree first, PaneTree second) {
    return PaneTree(std::make_shared<const Split>(Split{axis, std::move(first), std::move(second)}));
}

// These three are meant for splits only; callers check leaf() or isSplit() first.
SplitAxis PaneTree::axis() const { return node().axis; }
const PaneTree& PaneTree::first() const { return node().first; }
const PaneTree& PaneTree::second() const { return node().second; }

// Counts the splits on the longest way down: a single pane is 0, and a pane beside a split of two
// panes is 2. treeFrom measures its limit the same way.
std::size_t PaneTree::depth() const {
    if (!isSplit()) return 0;
    return 1 + std::max(first().depth(), second().depth());
}

void PaneTree::collect(std::vector<Pane>& out) const {
    if (const auto* p = leaf()) {
        out.push_back(*p);
        return;
    }
    first().collect(out);
    second().collect(out);
}

std::vector<Pane> PaneTree::panes() const {
    std::vector<Pane> out;
    collect(out);
    return out;
}

std::vector<WorkspaceTab> PaneTree::tabs() const {
    std::vector<WorkspaceTab> out;
    for (const auto& p : panes()) out.insert(out.end(), p.tabs.begin(), p.tabs.end());
    return out;
}

// In a vertical split the first child is on top, in a horizontal one the second is trailing. For A
// beside a split of B above C, the answer is B.
Pane PaneTree::topTrailingPane() const {
    if (const auto* p = leaf()) return *p;
    return axis() == SplitAxis::vertical ? first().topTrailingPane() : second().topTrailingPane();
}

bool PaneTree::contains(const WorkspaceTab& tab) const { return paneContaining(tab).has_value(); }

std::optional<Pane> PaneTree::pane(const std::string& id) const {
    for (auto& p : panes())
        if (p.id == id) return p;
    return std::nullopt;
}

// Asks what the pane shows at the moment, while paneContaining also finds a tab that is merely
// held behind another.
std::optional<Pane> PaneTree::paneShowing(const WorkspaceTab& tab) const {
    for (auto& p : panes())
        if (p.shown() == tab) return p;
    return std::nullopt;
}

std::optional<Pane> PaneTree::paneContaining(const WorkspaceTab& tab) const {
    for (auto& p : panes())
        if (p.holds(tab)) return p;
    return std::nullopt;
}

// Compares shape as well as content: the same panes in the same order, but split differently, are
// not equal. Once both sides agree on isSplit, b.leaf() can be dereferenced.
bool operator==(const PaneTree& a, const PaneTree& b) {
    if (a.isSplit() != b.isSplit()) return false;
    if (const auto* p = a.leaf()) return *p == *b.leaf();
    return a.axis() == b.axis() && a.first() == b.first() && a.second() == b.second();
}

// ---- JSON ----

namespace {

// Puts the key in front, as in "`tabs`: missing key"; with an empty key, used for the outermost
// value, the message stands alone. Being noreturn, it lets the readers go on without a return of
// their own.
[[noreturn]] void fail(const std::string& key, const std::string& what) {
    throw mg_proto::json::Error(key.empty() ? what : "`" + key + "`: " + what);
}

// A member holding null counts as present here, and its type check then rejects it. optionalString
// instead treats null like a missing key.
const Value& memberAt(const Value& object, const char* key) {
    const auto* v = object.find(key);
    if (!v) fail(key, "missing key");
    return *v;
}

const Value& objectAt(const Value& v, const std::string& key) {
    if (!v.is_object()) fail(key, "expected a map");
    return v;
}

const std::string& stringAt(const Value& v, const std::string& key) {
    if (!v.is_string()) fail(key, "expected a string");
    return v.as_string();
}

std::optional<std::string> optionalString(const Value& object, const char* key) {
    const auto* v = object.find(key);
    if (!v || v->is_null()) return std::nullopt;
    return stringAt(*v, key);
}

// The single case key of an enum-shaped object; other keys are ignored.
const Member& onlyCase(const Value& v, std::initializer_list<std::string_view> cases, const std::string& key) {
    // Matches are counted, so {"session": …, "note": …} passes, while two known cases or none
    // fail. The returned reference points into `v`, which must outlive it.
    objectAt(v, key);
    const Member* found = nullptr;
    int n = 0;
    for (const auto& m : v.as_object())
        for (auto c : cases)
            if (m.key == c) {
                found = &m;
                ++n;
            }
    if (n != 1) fail(key, "Invalid number of keys found, expected one.");
    return *found;
}

// Undoes wrap: a case and its value are stored as {"session": {"_0": "abc"}}, and this returns the
// inner "abc".
const Value& payload(const Member& m) { return memberAt(objectAt(m.value, m.key), "_0"); }

Value wrap(std::string key, Value inner) {
    return Value(mg_proto::json::Object{Member(std::move(key), Value(mg_proto::json::Object{Member("_0", std::move(inner))}))});
}

Value tabJson(const WorkspaceTab& t) {
    switch (t.kind()) {
    case WorkspaceTab::Kind::session: return wrap("session", Value(t.name()));
    case WorkspaceTab::Kind::terminal: return wrap("terminal", Value(t.terminalId()));
    case WorkspaceTab::Kind::panel: return wrap("panel", Value(std::string(rawValue(t.panelKind()))));
    case WorkspaceTab::Kind::agentPanel: return wrap("agentPanel", Value(t.name()));
    }
    return Value();
}

WorkspaceTab tabFrom(const Value& v, const std::string& key) {
    const auto& m = onlyCase(v, {"session", "terminal", "panel", "agentPanel"}, key);
    const auto& p = payload(m);
    if (m.key == "session") return WorkspaceTab::session(stringAt(p, "_0"));
    if (m.key == "agentPanel") return WorkspaceTab::agentPanel(stringAt(p, "_0"));
    if (m.key == "panel") {
        auto k = panelKind(stringAt(p, "_0"));
        if (!k) fail("_0", "unknown panel kind");
        return WorkspaceTab::panel(*k);
    }
    // The other cases have returned or thrown by now, so this is a terminal. Its number may be
    // stored as an integer or as a whole double: 3 and 3.0 both give 3, while 3.5 and negative
    // numbers fail.
    if (p.kind() == mg_proto::json::Kind::UInt && p.as_uint() <= UINT32_MAX)
        return WorkspaceTab::terminal(static_cast<std::uint32_t>(p.as_uint()));
    // The range is tested before the cast, because converting a double that does not fit the
    // integer type is undefined. Comparing with the value cast back then rejects fractions.
    if (p.kind() == mg_proto::json::Kind::Double && p.as_double() >= 0 && p.as_double() <= UINT32_MAX &&
        p.as_double() == static_cast<double>(static_cast<std::uint32_t>(p.as_double())))
        return WorkspaceTab::terminal(static_cast<std::uint32_t>(p.as_double()));
    fail("_0", "expected a terminal number");
}

Value panelsJson(const std::vector<PanelKind>& panels) {
    mg_proto::json::Array a;
    for (auto k : panels) a.emplace_back(std::string(rawValue(k)));
    return Value(std::move(a));
}

// Order and repeats are kept as stored. One unknown panel word fails the whole read; it is not
// skipped.
std::vector<PanelKind> panelsFrom(const Value& object) {
    const auto& v = memberAt(object, "panels");
    if (!v.is_array()) fail("panels", "expected a sequence");
    std::vector<PanelKind> out;
    for (const auto& e : v.as_array()) {
        auto k = panelKind(stringAt(e, "panels"));
        if (!k) fail("panels", "unknown panel kind");
        out.push_back(*k);
    }
    return out;
}

Value paneJson(const Pane& p) {
    mg_proto::json::Array tabs;
    for (const auto& t : p.tabs) tabs.push_back(tabJson(t));
    mg_proto::json::Object o{Member("id", Value(p.id)), Member("tabs", Value(std::move(tabs))),
                             Member("selected", tabJson(p.selected))};
    // Left out when there is none, which optionalString reads back as none.
    if (p.shownPanel) o.emplace_back("shownPanel", Value(*p.shownPanel));
    return Value(std::move(o));
}

Pane paneFrom(const Value& v) {
    objectAt(v, "_0");
    const auto& tabs = memberAt(v, "tabs");
    if (!tabs.is_array()) fail("tabs", "expected a sequence");
    std::vector<WorkspaceTab> list;
    for (const auto& t : tabs.as_array()) list.push_back(tabFrom(t, "tabs"));
    return Pane{stringAt(memberAt(v, "id"), "id"), std::move(list), tabFrom(memberAt(v, "selected"), "selected"),
                optionalString(v, "shownPanel")};
}

// A pane is wrapped with "_0", but a split's three members sit directly under "split". treeFrom
// relies on this difference: it calls payload for a pane and reads m.value for a split.
Value treeJson(const PaneTree& t) {
    if (const auto* p = t.leaf()) return wrap("pane", paneJson(*p));
    mg_proto::json::Object split{Member("axis", Value(std::string(rawValue(t.axis())))),
                                 Member("first", treeJson(t.first())), Member("second", treeJson(t.second()))};
    return Value(mg_proto::json::Object{Member("split", Value(std::move(split)))});
}

PaneTree treeFrom(const Value& v, const std::string& key, std::size_t depth) {
    // Checked before anything is read or recursed into, so input of any nesting stops at maxDepth
    // and cannot exhaust the stack. The root counts as 0, so a tree whose depth() equals maxDepth
    // still loads.
    if (depth > WorkspaceLayout::maxDepth) fail(key, "splits nested too deeply");
    const auto& m = onlyCase(v, {"pane", "split"}, key);
    if (m.key == "pane") return PaneTree(paneFrom(payload(m)));
    const auto& s = objectAt(m.value, "split");
    auto axis = splitAxis(stringAt(memberAt(s, "axis"), "axis"));
    if (!axis) fail("axis", "unknown axis");
    auto first = treeFrom(memberAt(s, "first"), "first", depth + 1);
    auto second = treeFrom(memberAt(s, "second"), "second", depth + 1);
    return PaneTree::split(*axis, std::move(first), std::move(second));
}

} // namespace

Value WorkspaceLayout::json() const {
    mg_proto::json::Object o{Member("panels", panelsJson(panels))};
    if (selected) o.emplace_back("selected", tabJson(*selected));
    if (panes) o.emplace_back("panes", treeJson(*panes));
    if (browserURL) o.emplace_back("browserURL", Value(*browserURL));
    return Value(std::move(o));
}

// Only "panels" is required; the other members may be missing or null, and keys not asked for are
// ignored. An error in any part throws, so no half-read layout is returned.
WorkspaceLayout WorkspaceLayout::fromJson(const Value& value) {
    objectAt(value, "");
    WorkspaceLayout out;
    out.panels = panelsFrom(value);
    if (const auto* s = value.find("selected"); s && !s->is_null()) out.selected = tabFrom(*s, "selected");
    if (const auto* p = value.find("panes"); p && !p->is_null()) out.panes = treeFrom(*p, "panes", 0);
    out.browserURL = optionalString(value, "browserURL");
    return out;
}

// None also when there are panes but none of them shows the selected tab.
std::optional<Pane> WorkspaceLayout::focusedPane() const {
    if (!panes || !selected) return std::nullopt;
    return panes->paneShowing(*selected);
}

Value ProjectTemplate::json() const {
    mg_proto::json::Object o{Member("panels", panelsJson(panels))};
    if (browserURL) o.emplace_back("browserURL", Value(*browserURL));
    return Value(std::move(o));
}

// Reads the same two members as a layout and ignores the rest, so a layout's JSON can be read as a
// template too.
ProjectTemplate ProjectTemplate::fromJson(const Value& value) {
    objectAt(value, "");
    return ProjectTemplate{panelsFrom(value), optionalString(value, "browserURL")};
}

} // namespace mgkit
