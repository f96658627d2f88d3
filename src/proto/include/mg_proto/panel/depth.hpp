#pragma once
// How deeply a panel body nests once written. The node tree itself has no depth limit, but a
// stored panel must stay readable: its document and every message that carries it are read with
// a nesting limit of 127, and one unreadable panel would fail every read of all panels.

#include <cstddef>
#include <optional>
#include <string>

#include "mg_proto/panel/node.hpp"

namespace mg_proto::panel {

// Counted in JSON nesting levels of the written body: a node object is one level, its children
// array another, a list item and its actions array two more. 64 leaves room for the panel
// record and the messages around it.
inline constexpr std::size_t max_body_depth = 64;

// The nesting depth of the node's written form (a node without arrays or objects inside is 1).
std::size_t body_depth(const PanelNode& body);

// The refusal for a body nested deeper than max_body_depth, or none. Creating, updating and
// patching a panel check the resulting body with it.
std::optional<std::string> body_depth_error(const PanelNode& body);

} // namespace mg_proto::panel
