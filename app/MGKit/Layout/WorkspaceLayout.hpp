#pragma once
// How a workspace's tabs are arranged: panes holding tab bars, split side by side or stacked,
// and the JSON form the app stores on the host in a layout record. Plain values; the edits that
// change an arrangement are pure functions on them.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "mg_proto/json/value.hpp"

namespace mgkit {

enum class SplitAxis : std::uint8_t { horizontal, vertical };
std::string_view rawValue(SplitAxis axis);
std::optional<SplitAxis> splitAxis(std::string_view raw);

enum class PaneEdge : std::uint8_t { left, right, top, bottom };
inline constexpr std::array<PaneEdge, 4> allPaneEdges = {PaneEdge::left, PaneEdge::right, PaneEdge::top,
                                                         PaneEdge::bottom};
SplitAxis axis(PaneEdge edge);
// A new pane at a leading edge (left, top) becomes the first side of its split.
bool isLeading(PaneEdge edge);
// The edge of a pane nearest to a point in its own coordinates (origin top left, y down).
PaneEdge nearestEdge(double x, double y, double width, double height);

enum class PanelKind : std::uint8_t { changes, files, browser };
inline constexpr std::array<PanelKind, 3> allPanelKinds = {PanelKind::changes, PanelKind::files, PanelKind::browser};
std::string_view rawValue(PanelKind kind);
std::string_view title(PanelKind kind);
std::string_view symbol(PanelKind kind);
std::optional<PanelKind> panelKind(std::string_view raw);
// Only the changes panel needs git.
std::vector<PanelKind> availablePanels(bool isGit);

class WorkspaceTab {
public:
    enum class Kind : std::uint8_t { session, terminal, panel, agentPanel };

    static WorkspaceTab session(std::string sessionId) { return {Kind::session, std::move(sessionId), 0}; }
    static WorkspaceTab terminal(std::uint32_t terminalId) { return {Kind::terminal, {}, terminalId}; }
    static WorkspaceTab panel(PanelKind kind) { return {Kind::panel, {}, static_cast<std::uint32_t>(kind)}; }
    static WorkspaceTab agentPanel(std::string panelId) { return {Kind::agentPanel, std::move(panelId), 0}; }
    // The text form ("session:ID", "terminal:N", "panel:KIND", "agentPanel:ID"); none when it
    // does not parse.
    static std::optional<WorkspaceTab> fromId(std::string_view text);

    Kind kind() const noexcept { return kind_; }
    bool isAgentPanel() const noexcept { return kind_ == Kind::agentPanel; }
    // The chat or agent panel id.
    const std::string& name() const noexcept { return name_; }
    std::uint32_t terminalId() const noexcept { return number_; }
    PanelKind panelKind() const noexcept { return static_cast<PanelKind>(number_); }
    std::string id() const;

    friend auto operator<=>(const WorkspaceTab&, const WorkspaceTab&) = default;

private:
    WorkspaceTab(Kind k, std::string n, std::uint32_t v) : kind_(k), name_(std::move(n)), number_(v) {}
    Kind kind_;
    std::string name_;
    std::uint32_t number_;
};

using TabTest = std::function<bool(const WorkspaceTab&)>;

struct Pane {
    static constexpr const char* rootId = "root";

    std::string id;
    std::vector<WorkspaceTab> tabs;
    WorkspaceTab selected;
    std::optional<std::string> shownPanel; // an agent panel shown over the selected tab

    // `tabs` must not be empty.
    static Pane make(std::string id, std::vector<WorkspaceTab> tabs);
    WorkspaceTab shown() const { return shownPanel ? WorkspaceTab::agentPanel(*shownPanel) : selected; }
    bool holds(const WorkspaceTab& tab) const;
    // The pane reduced to the tabs that pass; none when none passes.
    std::optional<Pane> filter(const TabTest& keep) const;
    friend bool operator==(const Pane&, const Pane&) = default;
};

class PaneTree {
public:
    struct Split;

    PaneTree(Pane pane);
    static PaneTree split(SplitAxis axis, PaneTree first, PaneTree second);

    bool isSplit() const noexcept { return node_.index() == 1; }
    // The leaf's pane; null for a split.
    const Pane* leaf() const noexcept { return std::get_if<Pane>(&node_); }
    SplitAxis axis() const;
    const PaneTree& first() const;
    const PaneTree& second() const;
    std::size_t depth() const;

    std::vector<Pane> panes() const;
    std::vector<WorkspaceTab> tabs() const;
    Pane topTrailingPane() const;
    bool contains(const WorkspaceTab& tab) const;
    std::optional<Pane> pane(const std::string& id) const;
    std::optional<Pane> paneShowing(const WorkspaceTab& tab) const;
    std::optional<Pane> paneContaining(const WorkspaceTab& tab) const;
    bool shows(const WorkspaceTab& tab) const { return paneShowing(tab).has_value(); }

    std::optional<PaneTree> filter(const TabTest& keep) const;
    std::optional<PaneTree> removing(const WorkspaceTab& tab) const;
    std::optional<PaneTree> updating(const std::string& paneId,
                                     const std::function<std::optional<PaneTree>(const Pane&)>& change) const;
    PaneTree inserting(Pane pane, PaneEdge edge, const std::string& paneId) const;

    friend bool operator==(const PaneTree& a, const PaneTree& b);

private:
    explicit PaneTree(std::shared_ptr<const Split> split) : node_(std::move(split)) {}
    std::optional<PaneTree> compactMap(const std::function<std::optional<PaneTree>(const Pane&)>& f) const;
    void collect(std::vector<Pane>& out) const;

    const Split& node() const { return *std::get<1>(node_); }
    std::variant<Pane, std::shared_ptr<const Split>> node_;
};

struct PaneTree::Split {
    SplitAxis axis;
    PaneTree first;
    PaneTree second;
};

struct WorkspaceLayout {
    // Stored layouts nest no deeper; a deeper document is refused like any undecodable one.
    static constexpr std::size_t maxDepth = 32;

    std::vector<PanelKind> panels;
    std::optional<WorkspaceTab> selected;
    std::optional<PaneTree> panes;
    std::optional<std::string> browserURL;

    static std::string scope(const std::string& workspaceId) { return "workspace:" + workspaceId; }
    std::optional<Pane> focusedPane() const;

    // The JSON form; decoding fails with mg_proto::json::Error naming the first bad key.
    mg_proto::json::Value json() const;
    static WorkspaceLayout fromJson(const mg_proto::json::Value& value);

    // Reconciling with the tabs that exist.
    WorkspaceLayout resolved(const std::vector<WorkspaceTab>& tabs) const;
    WorkspaceLayout following(const std::optional<WorkspaceTab>& tab, const std::vector<WorkspaceTab>& tabs) const;
    WorkspaceLayout hiding(const std::set<WorkspaceTab>& hidden) const;

    // The user's edits. Each returns false and changes nothing when its pane or index is not
    // there (or it would leave no pane).
    void select(const WorkspaceTab& tab, const std::optional<std::string>& paneId = std::nullopt);
    bool move(const WorkspaceTab& tab, const std::string& paneId, std::size_t index);
    bool canSplit(const WorkspaceTab& tab, const std::string& paneId) const;
    bool split(const WorkspaceTab& tab, PaneEdge edge, const std::string& paneId);
    bool closePane(const std::string& paneId);
    void removeTab(const WorkspaceTab& tab);

    friend bool operator==(const WorkspaceLayout&, const WorkspaceLayout&) = default;

private:
    void show(const WorkspaceTab& tab);
};

struct ProjectTemplate {
    std::vector<PanelKind> panels;
    std::optional<std::string> browserURL;

    static std::string scope(const std::string& projectId) { return "project:" + projectId; }
    WorkspaceLayout initialLayout() const { return {panels, std::nullopt, std::nullopt, browserURL}; }

    mg_proto::json::Value json() const;
    static ProjectTemplate fromJson(const mg_proto::json::Value& value);
    friend bool operator==(const ProjectTemplate&, const ProjectTemplate&) = default;
};

} // namespace mgkit
