#pragma once
// One operation of a panel patch: replace, insert or remove a node or a list item by id.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "mg_proto/json.hpp"
#include "mg_proto/panel/node.hpp"

namespace mg_proto::panel {

// Replaces the body node whose id equals the new node's id.
struct PatchSet {
    PanelNode node;
    static constexpr std::string_view json_name = "Set";
    static constexpr std::string_view json_expecting = "struct variant PanelPatchOp::Set";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("node", &PatchSet::node)};
    }
    friend bool operator==(const PatchSet&, const PatchSet&) = default;
};

// Replaces the list item whose id equals the new item's id.
struct PatchSetItem {
    PanelListItem item;
    static constexpr std::string_view json_name = "SetItem";
    static constexpr std::string_view json_expecting = "struct variant PanelPatchOp::SetItem";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("item", &PatchSetItem::item)};
    }
    friend bool operator==(const PatchSetItem&, const PatchSetItem&) = default;
};

// Index none puts the node last.
struct PatchInsert {
    std::string parentId;
    std::optional<std::uint64_t> index;
    PanelNode node;
    static constexpr std::string_view json_name = "Insert";
    static constexpr std::string_view json_expecting = "struct variant PanelPatchOp::Insert";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("parentId", &PatchInsert::parentId), optional("index", &PatchInsert::index),
                          required("node", &PatchInsert::node)};
    }
    friend bool operator==(const PatchInsert&, const PatchInsert&) = default;
};

struct PatchInsertItem {
    std::string listId;
    std::optional<std::uint64_t> index;
    PanelListItem item;
    static constexpr std::string_view json_name = "InsertItem";
    static constexpr std::string_view json_expecting = "struct variant PanelPatchOp::InsertItem";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("listId", &PatchInsertItem::listId), optional("index", &PatchInsertItem::index),
                          required("item", &PatchInsertItem::item)};
    }
    friend bool operator==(const PatchInsertItem&, const PatchInsertItem&) = default;
};

// Removes the node or list item with this id.
struct PatchRemove {
    std::string id;
    static constexpr std::string_view json_name = "Remove";
    static constexpr std::string_view json_expecting = "struct variant PanelPatchOp::Remove";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("id", &PatchRemove::id)};
    }
    friend bool operator==(const PatchRemove&, const PatchRemove&) = default;
};

using PanelPatchOp = std::variant<PatchSet, PatchSetItem, PatchInsert, PatchInsertItem, PatchRemove>;

} // namespace mg_proto::panel

MG_JSON_UNION(mg_proto::panel::PanelPatchOp, "PanelPatchOp", "op", "set", "setItem", "insert", "insertItem", "remove");
