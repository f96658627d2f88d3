#pragma once
// The local pages of web nodes: where they may lie, serving their folders in chunks, and raising
// a node's revision so that clients reload it.
//
// A page's folder must lie inside the panel's workspace checkout (the chat's, the workspace's or
// the project's) or the panel's own folder under the data folder, below no hidden component;
// the home folder and "/" never count as a checkout here. Reads never leave the page's folder.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mg_proto/panel/node.hpp"
#include "mg_proto/panel/panel.hpp"
#include "mg_proto/panel/web_chunk.hpp"

namespace mgd::app {
class App;
}

namespace mgd::web_panels {

using Web = mg_proto::panel::PanelNode::Web;

// The root when it is a web node, else the web nodes of the children of columns, rows and
// sections, depth first. Items of lists hold no web nodes.
std::vector<const Web*> web_nodes(const mg_proto::panel::PanelNode& body);
std::vector<Web*> web_nodes_mut(mg_proto::panel::PanelNode& body);

// The folders this panel's pages may lie in, canonical; those that do not exist are left out.
std::vector<std::filesystem::path> page_roots(app::App& app, const mg_proto::panel::AgentPanel& panel);

// The canonical folder of a local page, or none for a web address, a source without a folder,
// a folder that does not exist, or one outside the page roots.
std::optional<std::filesystem::path> watched_folder(const std::vector<std::filesystem::path>& roots,
                                                    const std::string& source);

// Raises the revision of the panel's web node `node_id`, or of all its web nodes.
mg_proto::panel::AgentPanel reload(app::App& app, std::string_view panel_id, const std::optional<std::string>& node_id);

// At most `length` bytes (and at most 8 MiB) from `offset` of the page itself (`path` empty) or
// of a file of its folder or below.
mg_proto::panel::PanelWebChunk read(app::App& app, std::string_view panel_id, std::string_view node_id,
                                    const std::string& path, std::uint64_t offset, std::uint64_t length);

} // namespace mgd::web_panels
