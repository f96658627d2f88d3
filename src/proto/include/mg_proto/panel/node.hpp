/*
 * Models a panel body as a recursive value type and maps it to JSON. PanelNode wraps a variant of
 * eighteen kinds; Column, Row and Section recurse through their children, and List through the
 * actions of its items. Each kind names its wire fields in json_fields, the union macro ties the
 * kinds to their "type" texts, and the Codec at the end hands a node straight to the codec of its
 * variant. The order of declarations matters: types first, then the Codec's declaration, then the
 * field lists, then the macros and the Codec's body.
 */
#pragma once
// The body of an agent panel: a tree of nodes tagged by "type". Copies are deep: a node owns
// its children outright.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "mg_proto/json.hpp"
#include "mg_proto/panel/event.hpp"
#include "mg_proto/panel/link.hpp"

namespace mg_proto::panel {

// The wire texts are given by position in MG_JSON_ENUM below, so a new or moved enumerator needs
// the same change there: Warning is fourth here and "warning" is fourth there.
enum class PanelTone : std::uint8_t { Neutral, Info, Success, Warning, Danger };
enum class PanelButtonStyle : std::uint8_t { Secondary, Primary, Destructive };

struct PanelBadge {
    std::string text;
    PanelTone tone = PanelTone::Neutral;

    static constexpr std::string_view json_name = "PanelBadge";
    static auto json_fields() {
        using namespace json::fields;
        // The fallback repeats the member's initialiser, so a badge read without a tone equals one
        // built in C++ from its text alone. Change both together.
        return std::tuple{required("text", &PanelBadge::text), defaulted("tone", &PanelBadge::tone, PanelTone::Neutral)};
    }
    friend bool operator==(const PanelBadge&, const PanelBadge&) = default;
};

struct PanelKeyValue {
    std::string key;
    std::string value;

    static constexpr std::string_view json_name = "PanelKeyValue";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("key", &PanelKeyValue::key), required("value", &PanelKeyValue::value)};
    }
    friend bool operator==(const PanelKeyValue&, const PanelKeyValue&) = default;
};

struct PanelOption {
    std::string value;
    std::string title;

    static constexpr std::string_view json_name = "PanelOption";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("value", &PanelOption::value), required("title", &PanelOption::title)};
    }
    friend bool operator==(const PanelOption&, const PanelOption&) = default;
};

// List holds a vector of items while an item holds a vector of nodes, so one of the two must be
// named before it is defined. std::vector allows an incomplete element type as long as the type is
// complete before the vector's members are used.
struct PanelListItem;

// The field lists of the kinds are defined below the union, once every type they hold is complete.
struct PanelNode {
    // PanelNode is still incomplete inside its own kinds, so children must sit behind a
    // std::vector; a plain PanelNode member or a std::optional<PanelNode> would not compile here.
    struct Column {
        // Patches find nodes by id, so a container without one cannot be the parentId of an
        // insert, nor the target of a set or a remove.
        std::optional<std::string> id;
        std::vector<PanelNode> children;
        static constexpr std::string_view json_name = "Column";
        static constexpr std::string_view json_expecting = "struct variant PanelNode::Column";
        // The return type is deduced, so code that calls this before the definition below has been
        // seen does not compile. The same holds for the other kinds and for PanelListItem.
        static auto json_fields();
        friend bool operator==(const Column&, const Column&) = default;
    };
    struct Row {
        std::optional<std::string> id;
        std::vector<PanelNode> children;
        static constexpr std::string_view json_name = "Row";
        static constexpr std::string_view json_expecting = "struct variant PanelNode::Row";
        static auto json_fields();
        friend bool operator==(const Row&, const Row&) = default;
    };
    struct Section {
        std::optional<std::string> id;
        std::string title;
        bool collapsible = false;
        std::vector<PanelNode> children;
        static constexpr std::string_view json_name = "Section";
        static constexpr std::string_view json_expecting = "struct variant PanelNode::Section";
        static auto json_fields();
        friend bool operator==(const Section&, const Section&) = default;
    };
    struct Text {
        std::optional<std::string> id;
        std::string markdown;
        static constexpr std::string_view json_name = "Text";
        static constexpr std::string_view json_expecting = "struct variant PanelNode::Text";
        static auto json_fields();
        friend bool operator==(const Text&, const Text&) = default;
    };
    struct Heading {
        std::optional<std::string> id;
        std::string text;
        static constexpr std::string_view json_name = "Heading";
        static constexpr std::string_view json_expecting = "struct variant PanelNode::Heading";
        static auto json_fields();
        friend bool operator==(const Heading&, const Heading&) = default;
    };
    struct List {
        std::string id;
        // Nesting through a list costs four JSON levels: list object, items array, item object,
        // actions array. A column holding a list whose item has one button counts column 1,
        // children 2, list 3, items 4, item 5, actions 6, button 7.
        std::vector<PanelListItem> items;
        static constexpr std::string_view json_name = "List";
        static constexpr std::string_view json_expecting = "struct variant PanelNode::List";
        static auto json_fields();
        friend bool operator==(const List&, const List&) = default;
    };
    struct Table {
        std::optional<std::string> id;
        std::vector<std::string> columns;
        // Each row is its own vector with no length tied to columns, so code that walks a row goes
        // by that row's size. A table with one row is three JSON levels deep: the node, the rows
        // array and the row.
        std::vector<std::vector<std::string>> rows;
        static constexpr std::string_view json_name = "Table";
        static constexpr std::string_view json_expecting = "struct variant PanelNode::Table";
        static auto json_fields();
        friend bool operator==(const Table&, const Table&) = default;
    };
    struct KeyValue {
        std::optional<std::string> id;
        std::vector<PanelKeyValue> rows;
        static constexpr std::string_view json_name = "KeyValue";
        static constexpr std::string_view json_expecting = "struct variant PanelNode::KeyValue";
        static auto json_fields();
        friend bool operator==(const KeyValue&, const KeyValue&) = default;
    };
    struct Progress {
        std::optional<std::string> id;
        // Both numbers are kept as given and start as 0 of 0, so a fraction needs a test for a
        // total of 0 first. Equality compares the doubles exactly, without a tolerance.
        double value = 0;
        double total = 0;
        std::optional<std::string> label;
        static constexpr std::string_view json_name = "Progress";
        static constexpr std::string_view json_expecting = "struct variant PanelNode::Progress";
        static auto json_fields();
        friend bool operator==(const Progress&, const Progress&) = default;
    };
    struct Code {
        std::optional<std::string> id;
        std::string text;
        std::optional<std::string> language;
        static constexpr std::string_view json_name = "Code";
        static constexpr std::string_view json_expecting = "struct variant PanelNode::Code";
        static auto json_fields();
        friend bool operator==(const Code&, const Code&) = default;
    };
    struct Image {
        std::optional<std::string> id;
        std::string attachmentId;
        std::optional<std::string> caption;
        static constexpr std::string_view json_name = "Image";
        static constexpr std::string_view json_expecting = "struct variant PanelNode::Image";
        static auto json_fields();
        friend bool operator==(const Image&, const Image&) = default;
    };
    struct Divider {
        std::optional<std::string> id;
        static constexpr std::string_view json_name = "Divider";
        static constexpr std::string_view json_expecting = "struct variant PanelNode::Divider";
        static auto json_fields();
        friend bool operator==(const Divider&, const Divider&) = default;
    };
    struct Web {
        std::string id;
        std::string source; // a web address or the path of a local page on the host
        std::optional<double> height;
        // Takes part in equality: two Web nodes with the same source but different revisions are
        // unequal, so a new revision shows as a changed node even when the address stays the same.
        std::uint64_t revision = 0;
        static constexpr std::string_view json_name = "Web";
        static constexpr std::string_view json_expecting = "struct variant PanelNode::Web";
        static auto json_fields();
        friend bool operator==(const Web&, const Web&) = default;
    };
    struct Link {
        std::optional<std::string> id;
        std::string title;
        // Starts as a PanelFileLink with an empty path, the first alternative of PanelLink, so a
        // Link built in C++ needs its target set. On the wire it is a nested object with its own
        // "kind" tag, which makes a link node two levels deep.
        PanelLink target;
        static constexpr std::string_view json_name = "Link";
        static constexpr std::string_view json_expecting = "struct variant PanelNode::Link";
        static auto json_fields();
        friend bool operator==(const Link&, const Link&) = default;
    };
    struct Button {
        // Required, unlike the id of a text or a divider, because a PanelEvent names the control
        // that was used by its nodeId.
        std::string id;
        std::string title;
        PanelButtonStyle style = PanelButtonStyle::Secondary;
        // The default is Queue rather than Local, so a control that leaves deliver out still
        // produces an event instead of only storing new state.
        PanelDelivery deliver = PanelDelivery::Queue;
        static constexpr std::string_view json_name = "Button";
        static constexpr std::string_view json_expecting = "struct variant PanelNode::Button";
        static auto json_fields();
        friend bool operator==(const Button&, const Button&) = default;
    };
    struct TextField {
        std::string id;
        std::optional<std::string> label;
        std::optional<std::string> placeholder;
        bool multiline = false;
        std::optional<std::string> submitTitle;
        // A plain string, so a field with no text and one with empty text are the same. The label
        // and placeholder above are optional and do keep that difference.
        std::string value;
        PanelDelivery deliver = PanelDelivery::Queue;
        static constexpr std::string_view json_name = "TextField";
        static constexpr std::string_view json_expecting = "struct variant PanelNode::TextField";
        static auto json_fields();
        friend bool operator==(const TextField&, const TextField&) = default;
    };
    struct Toggle {
        std::string id;
        std::string label;
        bool on = false;
        PanelDelivery deliver = PanelDelivery::Queue;
        static constexpr std::string_view json_name = "Toggle";
        static constexpr std::string_view json_expecting = "struct variant PanelNode::Toggle";
        static auto json_fields();
        friend bool operator==(const Toggle&, const Toggle&) = default;
    };
    struct Picker {
        std::string id;
        std::string label;
        std::vector<PanelOption> options;
        // Holds text, not an index, so reordering the options leaves it unchanged. None means no
        // selection, which differs from selecting an option whose value is the empty text.
        std::optional<std::string> selected;
        PanelDelivery deliver = PanelDelivery::Queue;
        static constexpr std::string_view json_name = "Picker";
        static constexpr std::string_view json_expecting = "struct variant PanelNode::Picker";
        static auto json_fields();
        friend bool operator==(const Picker&, const Picker&) = default;
    };

    using Variant = std::variant<Column, Row, Section, Text, Heading, List, Table, KeyValue, Progress, Code, Image,
                                 Divider, Web, Link, Button, TextField, Toggle, Picker>;
    // A default-built PanelNode holds the first alternative, an empty Column without an id. There
    // is no state for "no node"; use std::optional<PanelNode> for that, as PanelUpdate does.
    // Putting another kind first in Variant would change this default.
    Variant value;

    // Compares the kind and then its fields, down through the whole subtree, so the order of
    // children counts and the cost grows with the body. A Column and a Row with equal children are
    // still unequal.
    friend bool operator==(const PanelNode&, const PanelNode&) = default;
};

// One entry of a list node. Through its actions the tree recurses.
struct PanelListItem {
    std::string id;
    std::string text;
    std::optional<std::string> detail;
    std::optional<PanelBadge> badge;
    std::optional<bool> checked; // none: the item has no checkbox
    std::optional<PanelLink> link;
    // Holds whole nodes, not just buttons, so an action may itself be a column or another list and
    // the tree can continue below an item.
    std::vector<PanelNode> actions;
    PanelDelivery deliver = PanelDelivery::Queue;

    static constexpr std::string_view json_name = "PanelListItem";
    static auto json_fields();
    friend bool operator==(const PanelListItem&, const PanelListItem&) = default;
};

// The "id" of any node kind; none where the kind's id is optional and absent.
const std::string* node_id(const PanelNode& node) noexcept;
// The "type" text of the node's kind.
std::string_view node_type(const PanelNode& node) noexcept;

} // namespace mg_proto::panel

// An explicit specialisation must be declared before anything would instantiate the general
// template for the same type. The kinds hold vectors of PanelNode, while the body of this Codec
// can only follow the union macro, so the declaration stands here on its own.
template <>
struct mg_proto::json::Codec<mg_proto::panel::PanelNode>;

namespace mg_proto::panel {

// The strings are the wire keys, so renaming one makes stored bodies that use the old key
// unreadable or drops their value. An empty container still has to carry its children:
// {"type":"column","children":[]} reads, {"type":"column"} does not.
inline auto PanelNode::Column::json_fields() {
    using namespace json::fields;
    return std::tuple{optional("id", &Column::id), required("children", &Column::children)};
}
inline auto PanelNode::Row::json_fields() {
    using namespace json::fields;
    return std::tuple{optional("id", &Row::id), required("children", &Row::children)};
}
inline auto PanelNode::Section::json_fields() {
    using namespace json::fields;
    // Keep the false here equal to the initialiser of collapsible; otherwise a section read
    // without the key would differ from one built in C++.
    return std::tuple{optional("id", &Section::id), required("title", &Section::title),
                      defaulted("collapsible", &Section::collapsible, false), required("children", &Section::children)};
}
inline auto PanelNode::Text::json_fields() {
    using namespace json::fields;
    return std::tuple{optional("id", &Text::id), required("markdown", &Text::markdown)};
}
inline auto PanelNode::Heading::json_fields() {
    using namespace json::fields;
    return std::tuple{optional("id", &Heading::id), required("text", &Heading::text)};
}
inline auto PanelNode::List::json_fields() {
    using namespace json::fields;
    // The id is required, unlike that of Column or Row, since PatchInsertItem finds its list by
    // listId.
    return std::tuple{required("id", &List::id), required("items", &List::items)};
}
inline auto PanelNode::Table::json_fields() {
    using namespace json::fields;
    return std::tuple{optional("id", &Table::id), required("columns", &Table::columns), required("rows", &Table::rows)};
}
inline auto PanelNode::KeyValue::json_fields() {
    using namespace json::fields;
    return std::tuple{optional("id", &KeyValue::id), required("rows", &KeyValue::rows)};
}
inline auto PanelNode::Progress::json_fields() {
    using namespace json::fields;
    return std::tuple{optional("id", &Progress::id), required("value", &Progress::value),
                      required("total", &Progress::total), optional("label", &Progress::label)};
}
inline auto PanelNode::Code::json_fields() {
    using namespace json::fields;
    return std::tuple{optional("id", &Code::id), required("text", &Code::text), optional("language", &Code::language)};
}
inline auto PanelNode::Image::json_fields() {
    using namespace json::fields;
    return std::tuple{optional("id", &Image::id), required("attachmentId", &Image::attachmentId),
                      optional("caption", &Image::caption)};
}
inline auto PanelNode::Divider::json_fields() {
    using namespace json::fields;
    // The only field is optional, so {"type":"divider"} is a complete node.
    return std::tuple{optional("id", &Divider::id)};
}
inline auto PanelNode::Web::json_fields() {
    using namespace json::fields;
    // The braces give the fallback the exact type of revision; a bare 0 would be an int.
    return std::tuple{required("id", &Web::id), required("source", &Web::source), optional("height", &Web::height),
                      defaulted("revision", &Web::revision, std::uint64_t{0})};
}
inline auto PanelNode::Link::json_fields() {
    using namespace json::fields;
    return std::tuple{optional("id", &Link::id), required("title", &Link::title), required("target", &Link::target)};
}
inline auto PanelNode::Button::json_fields() {
    using namespace json::fields;
    return std::tuple{required("id", &Button::id), required("title", &Button::title),
                      defaulted("style", &Button::style, PanelButtonStyle::Secondary),
                      defaulted("deliver", &Button::deliver, PanelDelivery::Queue)};
}
inline auto PanelNode::TextField::json_fields() {
    using namespace json::fields;
    // Only id must be present: {"type":"textField","id":"name"} reads as an empty single-line
    // field with Queue delivery.
    return std::tuple{required("id", &TextField::id),
                      optional("label", &TextField::label),
                      optional("placeholder", &TextField::placeholder),
                      defaulted("multiline", &TextField::multiline, false),
                      optional("submitTitle", &TextField::submitTitle),
                      defaulted("value", &TextField::value),
                      defaulted("deliver", &TextField::deliver, PanelDelivery::Queue)};
}
inline auto PanelNode::Toggle::json_fields() {
    using namespace json::fields;
    return std::tuple{required("id", &Toggle::id), required("label", &Toggle::label),
                      defaulted("on", &Toggle::on, false), defaulted("deliver", &Toggle::deliver, PanelDelivery::Queue)};
}
inline auto PanelNode::Picker::json_fields() {
    using namespace json::fields;
    return std::tuple{required("id", &Picker::id), required("label", &Picker::label),
                      required("options", &Picker::options), optional("selected", &Picker::selected),
                      defaulted("deliver", &Picker::deliver, PanelDelivery::Queue)};
}
inline auto PanelListItem::json_fields() {
    using namespace json::fields;
    // Only id and text must be present. {"id":"a","text":"Build"} has no checkbox, while adding
    // "checked":false gives it an unticked one, so the two forms are not interchangeable.
    return std::tuple{required("id", &PanelListItem::id),
                      required("text", &PanelListItem::text),
                      optional("detail", &PanelListItem::detail),
                      optional("badge", &PanelListItem::badge),
                      optional("checked", &PanelListItem::checked),
                      optional("link", &PanelListItem::link),
                      defaulted("actions", &PanelListItem::actions),
                      defaulted("deliver", &PanelListItem::deliver, PanelDelivery::Queue)};
}

} // namespace mg_proto::panel

MG_JSON_ENUM(mg_proto::panel::PanelTone, "neutral", "info", "success", "warning", "danger");
MG_JSON_ENUM(mg_proto::panel::PanelButtonStyle, "secondary", "primary", "destructive");
// The texts match the alternatives of Variant by position, so a new kind goes in the same place in
// both lists; Table, for example, is seventh in each. Swapping two kinds with the same fields,
// such as "column" and "row", would still compile and read, but would turn stored columns into
// rows.
MG_JSON_UNION(mg_proto::panel::PanelNode::Variant, "PanelNode", "type", "column", "row", "section", "text", "heading",
              "list", "table", "keyValue", "progress", "code", "image", "divider", "web", "link", "button", "textField",
              "toggle", "picker");

// A node reads and writes as its kind's tagged object.
template <>
struct mg_proto::json::Codec<mg_proto::panel::PanelNode> {
    using Inner = Codec<mg_proto::panel::PanelNode::Variant>;
    static std::string_view expecting() { return Inner::expecting(); }
    // Fills the variant inside the node, so PanelNode adds no JSON level of its own:
    // {"type":"text","markdown":"hi"} is the whole node, with no object under "value". Children
    // are PanelNodes too and come back through this Codec, which is how the tree is read level by
    // level. Judging the depth of a body is left to body_depth_error.
    static void read(const Value& v, const ReadContext& ctx, mg_proto::panel::PanelNode& out) {
        Inner::read(v, ctx, out.value);
    }
    static void write(std::string& out, const mg_proto::panel::PanelNode& n) { Inner::write(out, n.value); }
    // Goes through Inner just as write does, so the Value form and the written text keep the same
    // shape. A change to one of them needs the same change in the other.
    static Value to_value(const mg_proto::panel::PanelNode& n) { return Inner::to_value(n.value); }
};
