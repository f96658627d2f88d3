/*
 * Renders a panel body as plain text. push_text() walks the tree in document order and appends
 * entries to one shared vector, which body_text() joins with newlines. Kinds without a branch
 * there, such as buttons and web nodes, leave no trace in the text.
 */
#include "mgd/panels/text.hpp"

#include "mg_proto/json/error.hpp"

namespace mgd::panels {

using Node = mg_proto::panel::PanelNode;

namespace {

std::string number(double d) {
    std::string s = mg_proto::json::display_float(d);
    if (s.ends_with(".0"))
        s.resize(s.size() - 2);
    return s;
}

// The separator goes before each part but the first: "a" and "b" with " | " give "a | b", and no
// parts give an empty string.
std::string joined(const std::vector<std::string>& parts, const char* sep) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i)
        out += (i ? sep : "") + parts[i];
    return out;
}

} // namespace

// With every part present an item reads "- [x] Ship — today (new)"; without a checkbox the
// brackets are left out.
std::string list_item_text(const mg_proto::panel::PanelListItem& item) {
    std::string out = "- ";
    if (item.checked)
        out += *item.checked ? "[x] " : "[ ] ";
    out += item.text;
    if (item.detail)
        out += " \u2014 " + *item.detail;
    if (item.badge)
        out += " (" + item.badge->text + ")";
    return out;
}

void push_text(const Node& node, std::vector<std::string>& lines) {
    std::visit(
        [&](const auto& k) {
            using T = std::decay_t<decltype(k)>;
            // A row gets no mark of its own, so children shown side by side come out one below the
            // other.
            if constexpr (std::is_same_v<T, Node::Column> || std::is_same_v<T, Node::Row>) {
                for (const auto& c : k.children)
                    push_text(c, lines);
            } else if constexpr (std::is_same_v<T, Node::Section>) {
                // Nested sections all get the same "##", since the depth is not passed down.
                lines.push_back("## " + k.title);
                for (const auto& c : k.children)
                    push_text(c, lines);
            } else if constexpr (std::is_same_v<T, Node::Heading>) {
                lines.push_back("# " + k.text);
            } else if constexpr (std::is_same_v<T, Node::Text>) {
                lines.push_back(k.markdown);
            } else if constexpr (std::is_same_v<T, Node::Code>) {
                lines.push_back(k.text);
            } else if constexpr (std::is_same_v<T, Node::List>) {
                for (const auto& item : k.items)
                    lines.push_back(list_item_text(item));
            } else if constexpr (std::is_same_v<T, Node::Table>) {
                lines.push_back(joined(k.columns, " | "));
                for (const auto& row : k.rows)
                    lines.push_back(joined(row, " | "));
            } else if constexpr (std::is_same_v<T, Node::KeyValue>) {
                for (const auto& row : k.rows)
                    lines.push_back(row.key + ": " + row.value);
            } else if constexpr (std::is_same_v<T, Node::Progress>) {
                // A value of 3 out of 8 labelled Tests gives "Tests: 3/8".
                lines.push_back((k.label ? *k.label + ": " : std::string()) + number(k.value) + "/" + number(k.total));
            } else if constexpr (std::is_same_v<T, Node::Image>) {
                if (k.caption)
                    lines.push_back(*k.caption);
            } else if constexpr (std::is_same_v<T, Node::Link>) {
                lines.push_back(k.title);
            } else if constexpr (std::is_same_v<T, Node::TextField>) {
                // An empty field adds no line, not even its label.
                if (!k.value.empty())
                    lines.push_back((k.label ? *k.label + ": " : std::string()) + k.value);
            } else if constexpr (std::is_same_v<T, Node::Toggle>) {
                lines.push_back((k.on ? "[x] " : "[ ] ") + k.label);
            } else if constexpr (std::is_same_v<T, Node::Picker>) {
                // Stays "none" without a selection or when no option has the selected value.
                // Otherwise the option's title is shown, not the value that is stored.
                std::string chosen = "none";
                if (k.selected)
                    for (const auto& o : k.options)
                        if (o.value == *k.selected) {
                            chosen = o.title;
                            break;
                        }
                lines.push_back(k.label + ": " + chosen);
            }
        },
        node.value);
}

std::string body_text(const Node& body) {
    std::vector<std::string> lines;
    push_text(body, lines);
    return joined(lines, "\n");
}

} // namespace mgd::panels
