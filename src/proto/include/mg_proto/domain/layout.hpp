#pragma once
// What the clients keep on the host about their screens: the layout of a scope, saved sidebar
// views and the user's preferences. The layout and view definition are the clients' own JSON.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "mg_proto/domain/workspace.hpp"
#include "mg_proto/json.hpp"

namespace mg_proto::domain {

struct Layout {
    std::string scopeId;
    json::Value layout; // any value, null included; only its absence is refused
    std::optional<std::string> selectedTab;

    static constexpr std::string_view json_name = "Layout";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("scopeId", &Layout::scopeId), required("layout", &Layout::layout),
                          optional("selectedTab", &Layout::selectedTab)};
    }
    friend bool operator==(const Layout&, const Layout&) = default;
};

struct SidebarView {
    std::string id;
    std::string name;
    json::Value definition;
    std::int64_t sortOrder = 0;

    static constexpr std::string_view json_name = "SidebarView";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("id", &SidebarView::id), required("name", &SidebarView::name),
                          required("definition", &SidebarView::definition),
                          required("sortOrder", &SidebarView::sortOrder)};
    }
    friend bool operator==(const SidebarView&, const SidebarView&) = default;
};

struct UserPreferences {
    std::vector<WorkspaceStatus> laneOrder;
    std::optional<std::uint64_t> archiveAfterSecs; // none: no chat is archived for being idle
    std::int64_t updatedAt = 0;

    static constexpr std::string_view json_name = "UserPreferences";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("laneOrder", &UserPreferences::laneOrder),
                          optional("archiveAfterSecs", &UserPreferences::archiveAfterSecs),
                          required("updatedAt", &UserPreferences::updatedAt)};
    }

    // In force while no preferences were ever stored: no lanes, one day, updatedAt 0.
    static UserPreferences in_force_default() { return UserPreferences{{}, 86400, 0}; }

    friend bool operator==(const UserPreferences&, const UserPreferences&) = default;
};

// The tab of a chat in a layout: "session:" and the chat's id.
std::string session_tab(std::string_view session_id);

// What `layoutSet` stores: the new layout, keeping the stored selection when it brings none.
Layout layout_to_store(const std::optional<Layout>& stored, Layout incoming);

// What `layoutSelect` stores: the stored layout with the tab selected, or a new one whose layout is null.
Layout layout_with_selection(const std::optional<Layout>& stored, std::string_view scope_id, std::string tab);

// Clears the selection when it names the chat's tab; true when the layout changed.
bool clear_selected_chat(Layout& layout, std::string_view session_id);

// Views in store order -> ascending sortOrder, equal values keeping store order.
void sort_views(std::vector<SidebarView>& views);

// Only a strictly newer `updatedAt` replaces the preferences in force.
bool replaces_preferences(const UserPreferences& in_force, const UserPreferences& incoming);

} // namespace mg_proto::domain
