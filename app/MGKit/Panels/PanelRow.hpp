#pragma once
// Which agent panels stand above a chat (its own, then its workspace's and project's), the tabs
// they stand for, whose row a workspace shows, the panel tabs it hides, and the scopes a panel
// can be moved to from where its menu is opened.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "MGKit/Layout/WorkspaceLayout.hpp"
#include "MGKit/Panels/PanelRecords.hpp"

namespace mgkit {

class HostModel;

struct PanelRow {
    enum class Group : std::uint8_t { chat, project };

    std::vector<AgentPanel> chat;
    std::vector<AgentPanel> project;

    static std::string_view id(Group g) { return g == Group::chat ? "chat" : "project"; }
    static std::string_view title(Group g) {
        return g == Group::chat ? PanelScopeText::thisChat : PanelScopeText::projectGroup;
    }
    static std::string accessibilityIdentifier(Group g) { return "panel-group-" + std::string(id(g)); }
    static std::optional<Group> group(std::string_view raw);

    const std::vector<AgentPanel>& panels(Group g) const { return g == Group::project ? project : chat; }
    std::vector<Group> groups() const;
    bool isEmpty() const { return chat.empty() && project.empty(); }
    std::vector<WorkspaceTab> tabs() const;
    // Without the panels already open as tabs of the tree.
    PanelRow placing(const std::optional<PaneTree>& tree) const;

    friend bool operator==(const PanelRow&, const PanelRow&) = default;
};

struct PanelScopeTargets {
    enum class Choice : std::uint8_t { chat, workspace, project };
    static constexpr Choice choices[] = {Choice::chat, Choice::workspace, Choice::project};

    std::optional<std::string> sessionId;
    std::optional<std::string> workspaceId;
    std::optional<std::string> projectId;

    static std::string_view id(Choice c);
    static std::string_view title(Choice c);
    static std::string accessibilityIdentifier(Choice c) { return "panel-scope-" + std::string(id(c)); }
    // None when the id it needs is missing.
    std::optional<PanelScope> scope(Choice c) const;

    friend bool operator==(const PanelScopeTargets&, const PanelScopeTargets&) = default;
};

PanelRow panelRow(const HostModel& host, const std::optional<std::string>& chat,
                  const std::optional<std::string>& workspaceId);
std::optional<std::string> panelRowChat(const HostModel& host, const std::string& workspaceId,
                                        const std::optional<WorkspaceTab>& selected,
                                        const std::optional<std::string>& previous);
std::set<WorkspaceTab> hiddenPanelTabs(const HostModel& host, const std::string& workspaceId,
                                       const std::optional<std::string>& rowChat);
PanelScopeTargets panelScopeTargets(const HostModel& host, const std::optional<std::string>& chat,
                                    const std::optional<std::string>& workspaceId);

} // namespace mgkit
