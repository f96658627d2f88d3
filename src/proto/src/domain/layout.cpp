/*
 * Merges incoming layouts and tab selections with what is stored, and decides sidebar order and
 * which preferences win. Callers do the storing: these functions only return values or change
 * their arguments.
 */
#include "mg_proto/domain/layout.hpp"

#include <algorithm>

namespace mg_proto::domain {

std::string session_tab(std::string_view session_id) { return "session:" + std::string(session_id); }

Layout layout_to_store(const std::optional<Layout>& stored, Layout incoming) {
    // A layout that arrives without a selection keeps the stored one, so saving it does not lose
    // the open tab.
    if (!incoming.selectedTab && stored) incoming.selectedTab = stored->selectedTab;
    return incoming;
}

Layout layout_with_selection(const std::optional<Layout>& stored, std::string_view scope_id, std::string tab) {
    Layout out = stored ? *stored : Layout{std::string(scope_id), json::Value(), std::nullopt};
    out.selectedTab = std::move(tab);
    return out;
}

bool clear_selected_chat(Layout& layout, std::string_view session_id) {
    // Returns true only if the layout changed; another selected tab is left alone.
    if (!layout.selectedTab || *layout.selectedTab != session_tab(session_id)) return false;
    layout.selectedTab.reset();
    return true;
}

void sort_views(std::vector<SidebarView>& views) {
    std::stable_sort(views.begin(), views.end(),
                     [](const SidebarView& a, const SidebarView& b) { return a.sortOrder < b.sortOrder; });
}

bool replaces_preferences(const UserPreferences& in_force, const UserPreferences& incoming) {
    // On equal times the preferences in force stay.
    return incoming.updatedAt > in_force.updatedAt;
}

} // namespace mg_proto::domain
