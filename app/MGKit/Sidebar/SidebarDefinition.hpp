#pragma once
// How the sidebar arranges workspaces: grouping levels (outermost first), the order inside a
// group, pinned projects first, a filter, and whether chats and panels hang under workspaces.
// Its JSON form is what the user defaults and saved sidebar views hold. It is read tolerantly: a
// key that is missing or unknown to this version takes its default.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <QString>

#include "mg_proto/domain/workspace.hpp"
#include "mg_proto/json.hpp"

namespace mgkit {

enum class GroupKey : std::uint8_t { status, project, host, activity, tag, folder };
enum class GroupOrder : std::uint8_t { natural, name, recent };
enum class ItemOrder : std::uint8_t { manual, recent, name, created };

} // namespace mgkit

MG_JSON_ENUM(mgkit::GroupKey, "status", "project", "host", "activity", "tag", "folder");
MG_JSON_ENUM(mgkit::GroupOrder, "natural", "name", "recent");
MG_JSON_ENUM(mgkit::ItemOrder, "manual", "recent", "name", "created");

namespace mgkit {

QString title(GroupKey key);
QString title(GroupOrder order);
QString title(ItemOrder order);
// The order in which a new level takes the first key no level uses.
inline constexpr GroupKey levelKeys[] = {GroupKey::status, GroupKey::host,     GroupKey::folder,
                                         GroupKey::project, GroupKey::activity, GroupKey::tag};

struct GroupLevel {
    std::string id; // a UUID, new for every level made
    GroupKey key = GroupKey::status;
    GroupOrder order = GroupOrder::natural;

    static GroupLevel make(GroupKey key, GroupOrder order);

    static constexpr std::string_view json_name = "GroupLevel";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace mg_proto::json::fields;
        return std::tuple{required("id", &GroupLevel::id), required("key", &GroupLevel::key),
                          required("order", &GroupLevel::order)};
    }
    friend bool operator==(const GroupLevel&, const GroupLevel&) = default;
};

struct SidebarFilter {
    std::vector<mg_proto::domain::WorkspaceStatus> hiddenStatuses; // each at most once
    bool hideMainCheckouts = false;

    static constexpr std::string_view json_name = "SidebarFilter";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace mg_proto::json::fields;
        return std::tuple{required("hiddenStatuses", &SidebarFilter::hiddenStatuses),
                          required("hideMainCheckouts", &SidebarFilter::hideMainCheckouts)};
    }
    friend bool operator==(const SidebarFilter& a, const SidebarFilter& b);
};

struct SidebarDefinition {
    std::vector<GroupLevel> levels;
    ItemOrder itemOrder = ItemOrder::recent;
    bool pinnedFirst = true;
    SidebarFilter filter;
    bool showsTabsInTree = false;

    // Built once, so its level ids stay the same while the app runs.
    static const SidebarDefinition& standard();
    // Throws mg_proto::json::Error only for a value that is no object.
    static SidebarDefinition decode(const mg_proto::json::Value& value);
    static std::optional<SidebarDefinition> tryDecode(const mg_proto::json::Value& value);
    mg_proto::json::Value encode() const;

    // Without its host levels for at most one host.
    SidebarDefinition shown(int hostCount) const;
    bool groupsBy(GroupKey key) const;

    // ---- the editor's operations; levels are addressed by id ----
    // A level of the first key no level uses (another tag level when all are used).
    void addLevel();
    void removeLevel(const std::string& id);
    // The first level with the id takes the other's key and order; nothing for an unknown id.
    void replaceLevel(const GroupLevel& level);
    bool canMoveLevel(const std::string& id, int offset) const;
    // Swaps the level with the one `offset` places away; nothing when that place is not there.
    void moveLevel(const std::string& id, int offset);
    bool shows(mg_proto::domain::WorkspaceStatus status) const;
    void setShows(mg_proto::domain::WorkspaceStatus status, bool shown);

    static constexpr std::string_view json_name = "SidebarDefinition";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace mg_proto::json::fields;
        using S = SidebarDefinition;
        return std::tuple{required("levels", &S::levels), required("itemOrder", &S::itemOrder),
                          required("pinnedFirst", &S::pinnedFirst), required("filter", &S::filter),
                          required("showsTabsInTree", &S::showsTabsInTree)};
    }
    friend bool operator==(const SidebarDefinition&, const SidebarDefinition&) = default;
};

} // namespace mgkit
