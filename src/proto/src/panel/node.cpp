/*
 * Reads the id and type tag of whichever kind the node holds.
 */
#include "mg_proto/panel/node.hpp"

namespace mg_proto::panel {

const std::string* node_id(const PanelNode& node) noexcept {
    return std::visit(
        [](const auto& k) -> const std::string* {
            // A plain string id gives a pointer even when empty; an unset optional gives null.
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(k.id)>, std::string>)
                return &k.id;
            else
                return k.id ? &*k.id : nullptr;
        },
        node.value);
}

std::string_view node_type(const PanelNode& node) noexcept { return json::tag_of(node.value); }

} // namespace mg_proto::panel
