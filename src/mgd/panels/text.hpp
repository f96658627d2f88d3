#pragma once
// A panel body as plain text for an agent's prompt: what a reader needs (headings, texts, list
// entries with their ticks, cells, values, control states), not the layout.

#include <string>
#include <vector>

#include "mg_proto/panel/node.hpp"

namespace mgd::panels {

std::string body_text(const mg_proto::panel::PanelNode& body);
void push_text(const mg_proto::panel::PanelNode& node, std::vector<std::string>& lines);
std::string list_item_text(const mg_proto::panel::PanelListItem& item);

} // namespace mgd::panels
