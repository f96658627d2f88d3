/*
 * Finds, edits and checks nodes in a panel's body, a tree that branches through columns, rows,
 * sections and lists. apply() turns one patch operation into a lookup by id and then a
 * replacement, insertion or removal, without looking at the result as a whole. That is left to
 * validate(), which walks the finished tree with a Checker and stops at the first broken rule, so
 * a caller that patches has to validate before it stores. Pointers from the lookups lead into the
 * given body and hold only until the vector around them changes.
 */
#include "mgd/panels/body.hpp"

#include <set>
#include <stdexcept>
#include <string>

#include <sys/stat.h>

#include "mg_proto/domain/attachment.hpp"
#include "mg_proto/json/error.hpp"
#include "mg_proto/json/quote.hpp"
#include "mg_proto/panel/depth.hpp"
#include "mg_proto/panel/link.hpp"
#include "mgd/app/app.hpp"
#include "mgd/core/paths.hpp"
#include "mgd/os/home_paths.hpp"

namespace mgd::panels {

namespace fs = std::filesystem;
using mg_proto::json::quote_debug;
using namespace mg_proto::panel;
using Node = PanelNode;

namespace {

// Null means the node takes no child nodes, while a container that is still empty gives a pointer
// to its empty vector; apply() relies on that difference to refuse or accept an insertion. A list
// gives null too, as it holds items and not nodes, so the walks below handle it in a branch of
// their own.
std::vector<Node>* children_of(Node& node) {
    if (auto* c = std::get_if<Node::Column>(&node.value))
        return &c->children;
    if (auto* r = std::get_if<Node::Row>(&node.value))
        return &r->children;
    if (auto* s = std::get_if<Node::Section>(&node.value))
        return &s->children;
    return nullptr;
}

// A node without an id matches no search at all.
bool has_id(const Node& node, std::string_view id) {
    const std::string* own = node_id(node);
    return own && *own == id;
}

std::runtime_error fail(std::string message) { return std::runtime_error(std::move(message)); }

} // namespace

// The body itself can match, which lets a set operation replace the root.
Node* find_node(Node& body, std::string_view id) {
    if (has_id(body, id))
        return &body;
    if (auto* kids = children_of(body)) {
        for (auto& child : *kids)
            if (Node* found = find_node(child, id))
                return found;
    } else if (auto* list = std::get_if<Node::List>(&body.value)) {
        for (auto& item : list->items)
            for (auto& action : item.actions)
                if (Node* found = find_node(action, id))
                    return found;
    }
    return nullptr;
}

PanelListItem* find_item(Node& body, std::string_view id) {
    if (auto* list = std::get_if<Node::List>(&body.value)) {
        for (auto& item : list->items)
            if (item.id == id)
                return &item;
    } else if (auto* kids = children_of(body)) {
        for (auto& child : *kids)
            if (PanelListItem* found = find_item(child, id))
                return found;
    }
    return nullptr;
}

// Compares one whole level before going deeper and stops at the first place with a match. The body
// itself is not compared, so the root cannot be removed.
bool remove_id(Node& body, std::string_view id) {
    if (auto* kids = children_of(body)) {
        auto before = kids->size();
        // erase_if takes out every direct child with the id; the size before and after tells
        // whether there was one.
        std::erase_if(*kids, [&](const Node& n) { return has_id(n, id); });
        if (kids->size() != before)
            return true;
        for (auto& child : *kids)
            if (remove_id(child, id))
                return true;
        return false;
    }
    if (auto* list = std::get_if<Node::List>(&body.value)) {
        auto before = list->items.size();
        std::erase_if(list->items, [&](const PanelListItem& i) { return i.id == id; });
        if (list->items.size() != before)
            return true;
        // No item had the id, but it may still belong to one of their buttons.
        for (auto& item : list->items) {
            auto n = item.actions.size();
            std::erase_if(item.actions, [&](const Node& a) { return has_id(a, id); });
            if (item.actions.size() != n)
                return true;
        }
    }
    return false;
}

// Each failure is thrown before the operation changes anything, so the body then stands as the
// earlier operations left it.
void apply(Node& body, const PanelPatchOp& op) {
    std::visit(
        [&](const auto& o) {
            using T = std::decay_t<decltype(o)>;
            if constexpr (std::is_same_v<T, PatchSet>) {
                // The new node names its own target: a set can change a node's kind and content,
                // but not its id.
                const std::string* id = node_id(o.node);
                if (!id)
                    throw fail("set needs a node with an id");
                Node* target = find_node(body, *id);
                if (!target)
                    throw fail("no node " + quote_debug(*id));
                // The operation is const, so the node is copied; the target is overwritten only
                // once the copy is complete.
                Node copy = o.node;
                *target = std::move(copy);
            } else if constexpr (std::is_same_v<T, PatchSetItem>) {
                PanelListItem* target = find_item(body, o.item.id);
                if (!target)
                    throw fail("no list item " + quote_debug(o.item.id));
                *target = o.item;
            } else if constexpr (std::is_same_v<T, PatchInsert>) {
                Node* parent = find_node(body, o.parentId);
                if (!parent)
                    throw fail("no node " + quote_debug(o.parentId));
                auto* kids = children_of(*parent);
                if (!kids)
                    throw fail(quote_debug(o.parentId) + " is not a column, row or section");
                // Without an index the node goes to the end. With three children, 0 puts it first,
                // 3 appends and 4 throws. The check has to precede the insertion, since begin() +
                // index must stay within the vector.
                std::uint64_t index = o.index.value_or(kids->size());
                if (index > kids->size())
                    throw fail("index " + std::to_string(index) + " is past the end of " + quote_debug(o.parentId));
                kids->insert(kids->begin() + static_cast<std::ptrdiff_t>(index), o.node);
            } else if constexpr (std::is_same_v<T, PatchInsertItem>) {
                // An unknown id and a node of another kind both leave list null and so share one
                // error.
                Node* target = find_node(body, o.listId);
                auto* list = target ? std::get_if<Node::List>(&target->value) : nullptr;
                if (!list)
                    throw fail("no list " + quote_debug(o.listId));
                std::uint64_t index = o.index.value_or(list->items.size());
                if (index > list->items.size())
                    throw fail("index " + std::to_string(index) + " is past the end of " + quote_debug(o.listId));
                list->items.insert(list->items.begin() + static_cast<std::ptrdiff_t>(index), o.item);
            } else {
                if (!remove_id(body, o.id))
                    throw fail("no node or list item " + quote_debug(o.id));
            }
        },
        op);
}

namespace {

// Carries the ids met so far through one walk of one body. Nodes and list items share the set
// because remove_id() and the event code look for an id among both.
struct Checker {
    app::App& app;
    std::set<std::string> seen;

    void id(const std::string& path, const std::string& value) {
        if (!seen.insert(value).second)
            throw fail(path + ": the id " + quote_debug(value) + " is used twice");
    }

    void web(const std::string& path, const std::string& source) {
        if (is_web_url(source))
            return;
        // "~/a.html" is expanded before the test for an absolute path, while "docs/a.html" stays
        // relative and fails. stat() follows symbolic links, so a link to a regular file passes
        // and a directory does not.
        const fs::path resolved = os::paths::expand_home(source);
        if (!resolved.is_absolute())
            throw fail(path + ": " + quote_debug(source) + " is neither an http(s) URL nor an absolute or ~/ path");
        struct stat st {};
        if (::stat(resolved.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            throw fail(path + ": no file " + resolved.string());
    }

    // The path grows with the recursion and serves the error messages: the second button of the
    // first item, in a list that is the root's third child, is
    // body.children[2].items[0].actions[1].
    void node(const Node& n, const std::string& path) {
        if (const std::string* own = node_id(n))
            id(path, *own);
        std::visit(
            [&](const auto& k) {
                using T = std::decay_t<decltype(k)>;
                if constexpr (std::is_same_v<T, Node::Column> || std::is_same_v<T, Node::Row> ||
                              std::is_same_v<T, Node::Section>) {
                    for (std::size_t i = 0; i < k.children.size(); ++i)
                        node(k.children[i], path + ".children[" + std::to_string(i) + "]");
                } else if constexpr (std::is_same_v<T, Node::List>) {
                    for (std::size_t i = 0; i < k.items.size(); ++i) {
                        std::string item_path = path + ".items[" + std::to_string(i) + "]";
                        id(item_path, k.items[i].id);
                        const auto& actions = k.items[i].actions;
                        for (std::size_t j = 0; j < actions.size(); ++j) {
                            std::string action_path = item_path + ".actions[" + std::to_string(j) + "]";
                            // Tested before the descent, because node() itself takes any kind.
                            if (!std::holds_alternative<Node::Button>(actions[j].value))
                                throw fail(action_path + ": item actions must be buttons");
                            node(actions[j], action_path);
                        }
                    }
                } else if constexpr (std::is_same_v<T, Node::Table>) {
                    for (std::size_t i = 0; i < k.rows.size(); ++i)
                        if (k.rows[i].size() != k.columns.size())
                            throw fail(path + ".rows[" + std::to_string(i) + "]: " + std::to_string(k.rows[i].size()) +
                                       " cells for " + std::to_string(k.columns.size()) + " columns");
                } else if constexpr (std::is_same_v<T, Node::Image>) {
                    bool found = false;
                    // A lookup that throws counts as not found, so the caller gets the message
                    // with the node's path instead of the storage error.
                    try {
                        found = app.store.get_text(store::Table::Attachments, k.attachmentId).has_value();
                    } catch (const std::exception&) {
                    }
                    if (!found)
                        throw fail(path + ": no attachment " + k.attachmentId);
                } else if constexpr (std::is_same_v<T, Node::Web>) {
                    web(path, k.source);
                } else if constexpr (std::is_same_v<T, Node::Picker>) {
                    // No selection is allowed. A selection must equal an option's value, not its
                    // title, so with no options every selection fails.
                    if (k.selected) {
                        bool known = false;
                        for (const auto& o : k.options)
                            known = known || o.value == *k.selected;
                        if (!known)
                            throw fail(path + ": selected " + quote_debug(*k.selected) + " is not one of the options");
                    }
                }
            },
            n.value);
    }
};

} // namespace

void validate(app::App& app, const Node& body) {
    // The limit applies to the serialised text, so keys, quotes and escapes count too: 262144
    // bytes pass, 262145 do not.
    std::string text = mg_proto::json::to_text(body);
    if (text.size() > max_body_bytes)
        throw fail("the panel body is " + std::to_string(text.size()) + " bytes; at most " +
                   std::to_string(max_body_bytes) + " fit");
    // A body nested past what the readers take would make every later read of the panel fail.
    if (auto deep = body_depth_error(body))
        throw fail(*deep);
    // Comes after the depth check, so the recursion in node() only runs on a depth already
    // accepted.
    Checker checker{app, {}};
    checker.node(body, "body");
}

} // namespace mgd::panels
