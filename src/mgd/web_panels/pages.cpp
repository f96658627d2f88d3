/*
 * Decides which local files a panel's web nodes may show, and serves them in chunks. A page's
 * folder comes from the node's source, and a file is served only if its canonical path lies below
 * one of the panel's roots: the checkout of its scope or its own folder. Reloading reads no page;
 * it raises the revision of the nodes. Roots are worked out again for each read, with nothing
 * cached here.
 */
#include "mgd/web_panels/pages.hpp"

#include <stdexcept>

#include "mg_proto/domain/project.hpp"
#include "mg_proto/domain/session.hpp"
#include "mg_proto/domain/workspace.hpp"
#include "mg_proto/json/quote.hpp"
#include "mg_proto/panel/link.hpp"
#include "mgd/app/app.hpp"
#include "mgd/os/files.hpp"
#include "mgd/os/fs_error.hpp"
#include "mgd/os/home_paths.hpp"
#include "mgd/panels/store.hpp"
#include "mgd/text/client_text.hpp"
#include "mgd/text/mime_types.hpp"
#include "mgd/text/text.hpp"

namespace mgd::web_panels {

namespace fs = std::filesystem;
namespace dom = mg_proto::domain;
namespace pnl = mg_proto::panel;
using mg_proto::json::quote_debug;
using store::Table;

namespace {

// Walks depth-first, so nodes come out in the order they stand in the panel. Node may be const or
// not, which lets both public functions share the walk. The pointers lead into the tree and hold
// until it is changed or destroyed.
template <class Node, class Out>
void collect(Node& node, Out& out) {
    std::visit(
        [&](auto& k) {
            using T = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<T, pnl::PanelNode::Web>)
                out.push_back(&k);
            else if constexpr (std::is_same_v<T, pnl::PanelNode::Column> || std::is_same_v<T, pnl::PanelNode::Row> ||
                               std::is_same_v<T, pnl::PanelNode::Section>)
                for (auto& child : k.children)
                    collect(child, out);
        },
        node.value);
}

std::optional<fs::path> canonical_if(const fs::path& p) {
    std::error_code ec;
    auto c = fs::canonical(p, ec);
    if (ec)
        return std::nullopt;
    return c;
}

// A chat leads to its workspace and from there to the worktree; a project gives its repository
// folder directly. A record that isn't found gives none.
std::optional<std::string> checkout_of(app::App& app, const pnl::PanelScope& scope) {
    std::optional<std::string> workspace_id;
    if (const auto* c = std::get_if<pnl::ChatScope>(&scope)) {
        auto chat = app.store.get<dom::AgentSession>(Table::Sessions, c->sessionId);
        if (chat)
            workspace_id = chat->workspaceId;
    } else if (const auto* w = std::get_if<pnl::WorkspaceScope>(&scope)) {
        workspace_id = w->workspaceId;
    } else if (const auto* p = std::get_if<pnl::ProjectScope>(&scope)) {
        if (auto project = app.store.get<dom::Project>(Table::Projects, p->projectId))
            return project->repoPath;
    }
    if (!workspace_id)
        return std::nullopt;
    if (auto ws = app.store.get<dom::Workspace>(Table::Workspaces, *workspace_id))
        return ws->worktreePath;
    return std::nullopt;
}

// Looks only below root, so a root may itself lie in a hidden folder. With root "/w/app",
// "/w/app/.git/config" is hidden; root compared with itself gives ".", which isn't.
bool hidden_below(const fs::path& root, const fs::path& inner) {
    for (const auto& part : inner.lexically_relative(root)) {
        const auto& s = part.native();
        if (!s.empty() && s != "." && s.front() == '.')
            return true;
    }
    return false;
}

// The root among `roots` that holds `target` (canonical), refusing hidden components below it.
const fs::path* root_of(const std::vector<fs::path>& roots, const fs::path& target) {
    // Goes on after a refusal: with roots "/w" and "/w/.data/panels/p1", a file in the second is
    // hidden below the first yet accepted by the second. The result points into roots.
    for (const auto& r : roots)
        if (os::files::contains(r, target) && !hidden_below(r, target))
            return &r;
    return nullptr;
}

// The reference leads into panel, which must outlive it. With a repeated id the first node wins.
const Web& web_node(const pnl::AgentPanel& panel, std::string_view node_id) {
    for (const Web* w : web_nodes(panel.body))
        if (w->id == node_id)
            return *w;
    throw std::runtime_error("panel " + panel.id + " has no web node " + quote_debug(node_id));
}

} // namespace

std::vector<const Web*> web_nodes(const pnl::PanelNode& body) {
    std::vector<const Web*> out;
    collect(body, out);
    return out;
}

std::vector<Web*> web_nodes_mut(pnl::PanelNode& body) {
    std::vector<Web*> out;
    collect(body, out);
    return out;
}

std::vector<fs::path> page_roots(app::App& app, const pnl::AgentPanel& panel) {
    std::vector<fs::path> roots;
    std::optional<fs::path> home;
    try {
        home = canonical_if(core::paths::home());
    } catch (const std::exception&) {
    }
    // Leaves out "/" and the home folder itself, which would open far more than a project; folders
    // below home pass. When home is unknown, the comparison with an empty optional keeps the
    // checkout.
    if (auto checkout = checkout_of(app, panel.scope))
        if (auto c = canonical_if(*checkout); c && *c != c->root_path() && c != home)
            roots.push_back(std::move(*c));
    // The id becomes a folder name here, so it is tested before it is joined to the path.
    if (core::paths::is_safe_component(panel.id))
        if (auto own = canonical_if(app.paths.root / "panels" / panel.id))
            roots.push_back(std::move(*own));
    return roots;
}

// Gives none instead of throwing for a URL, a bare file name or a folder outside the roots. Only
// the folder has to exist, not the page.
std::optional<fs::path> watched_folder(const std::vector<fs::path>& roots, const std::string& source) {
    if (pnl::is_web_url(source))
        return std::nullopt;
    fs::path page;
    try {
        page = os::paths::expand_home(source);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!page.has_parent_path())
        return std::nullopt;
    auto folder = canonical_if(page.parent_path());
    if (!folder || !root_of(roots, *folder))
        return std::nullopt;
    return folder;
}

pnl::AgentPanel reload(app::App& app, std::string_view panel_id, const std::optional<std::string>& node_id) {
    return panels::change(app, panel_id, std::nullopt, [&](pnl::AgentPanel& panel) {
        auto nodes = web_nodes_mut(panel.body);
        // Narrows the list of pointers only; the panel keeps its nodes. If the id repeats, each
        // match is raised.
        if (node_id)
            std::erase_if(nodes, [&](const Web* w) { return w->id != *node_id; });
        if (nodes.empty())
            throw std::runtime_error(node_id ? "panel " + panel.id + " has no web node " + quote_debug(*node_id)
                                             : "panel " + panel.id + " has no web node");
        for (Web* w : nodes)
            w->revision += 1;
    });
}

pnl::PanelWebChunk read(app::App& app, std::string_view panel_id, std::string_view node_id, const std::string& path,
                        std::uint64_t offset, std::uint64_t length) {
    text::require_no_nul(path, "the path");
    const auto panel = panels::load(app, panel_id);
    const Web& node = web_node(panel, node_id);
    if (pnl::is_web_url(node.source))
        throw std::runtime_error("web node " + quote_debug(node.id) + " shows a URL, not a file");
    const fs::path page = os::paths::expand_home(node.source);
    if (!page.has_parent_path() || !page.has_filename())
        throw std::runtime_error("web node " + quote_debug(node.id) + " names no file");
    const fs::path folder = os::canonical_or_throw(page.parent_path());
    // An empty path asks for the page itself. For source "/w/site/index.html" and path
    // "css/a.css", target is "/w/site/css/a.css", which needs a root such as "/w".
    const std::string name = path.empty() ? text::utf8_lossy(page.filename().native()) : path;
    // Both checks on canonical paths, so neither ".." nor a link leads elsewhere.
    const fs::path target = os::files::resolve(folder.string(), name);
    // The roots live only for this expression, so the pointer from root_of is tested and not kept.
    if (!root_of(page_roots(app, panel), target))
        throw std::runtime_error(folder.string() + " lies outside the panel's workspace and its own folder");
    auto chunk = os::files::read(folder.string(), name, offset, length);
    // The type follows the requested name, not the file a link leads to.
    return pnl::PanelWebChunk{std::string(text::mime_types::of(name)), std::move(chunk.data), chunk.eof, chunk.size};
}

} // namespace mgd::web_panels
