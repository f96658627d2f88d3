/*
 * Pins down how a panel node tree is read from JSON, written back, refused, copied and measured
 * for depth. The round-trip table feeds its inputs through both readers and both writers, and the
 * refusal table compares exact messages from `value_error`. The depth tests build on the same
 * written form, because `body_depth` counts the nesting that the text of a node would have.
 * `nested_columns` supplies trees just below and just above the limit, which ties the limit to
 * what the JSON parser still accepts inside a message.
 */
#include <gtest/gtest.h>

#include <string>

#include "mg_proto/json.hpp"
#include "../support/cases.hpp"
#include "mg_proto/panel/depth.hpp"
#include "mg_proto/panel/node.hpp"

namespace json = mg_proto::json;
using mg_proto::panel::PanelNode;

namespace { namespace MG_UNITY_ID {

using mg_proto::testing::value_error;

// Shared end of the unknown-variant messages below. It lists the type tags in the order the reader
// reports them, so adding, renaming or moving a kind means changing this text too.
const char* const all_kinds =
    "expected one of `column`, `row`, `section`, `text`, `heading`, `list`, `table`, `keyValue`, `progress`, `code`, "
    "`image`, `divider`, `web`, `link`, `button`, `textField`, `toggle`, `picker`";

// Input, then the text it is written back as ("" means: the input itself).
struct RoundTrip {
    const char* input;
    const char* written;
};

TEST(PanelNode, ReadsAndWritesEveryKind) {
    // The rows also show what is kept without checking: a progress of 7 out of 0.5, table rows of
    // one and three cells under two columns, and a picker selection `zz` that matches no option.
    // Unknown keys are skipped, so a badge with `color` loses it and gets the tone `neutral`. Keys
    // that belong to another kind go the same way, such as `children` on a text node. Whole
    // numbers in floating-point fields gain a decimal, so 3 becomes 3.0.
    const RoundTrip cases[] = {
        {R"({"type":"divider"})", R"({"type":"divider","id":null})"},
        {R"({"id":null,"type":"divider"})", R"({"type":"divider","id":null})"},
        {R"({"type":"column","children":[]})", R"({"type":"column","id":null,"children":[]})"},
        {R"({"children":[{"type":"text","markdown":"*hi*"}],"id":"r","type":"row"})",
         R"({"type":"row","id":"r","children":[{"type":"text","id":null,"markdown":"*hi*"}]})"},
        {R"({"type":"section","title":"S","children":[]})",
         R"({"type":"section","id":null,"title":"S","collapsible":false,"children":[]})"},
        {R"({"type":"text","markdown":"x","children":[{"type":"divider"}]})", R"({"type":"text","id":null,"markdown":"x"})"},
        {R"({"type":"heading","id":"h","text":"Title"})", ""},
        {R"({"type":"code","text":"let x","language":"swift"})", R"({"type":"code","id":null,"text":"let x","language":"swift"})"},
        {R"({"type":"list","id":"todo","items":[]})", ""},
        {R"({"type":"list","id":"todo","items":[{"id":"a","text":"A"}]})",
         R"({"type":"list","id":"todo","items":[{"id":"a","text":"A","detail":null,"badge":null,"checked":null,"link":null,"actions":[],"deliver":"queue"}]})"},
        {R"({"type":"list","id":"l","items":[{"id":"a","text":"A","checked":false,"badge":{"text":"new","color":"red"},"link":{"kind":"file","path":"a.txt"},"actions":[{"type":"button","id":"b","title":"Go"}],"deliver":"wake"}]})",
         R"({"type":"list","id":"l","items":[{"id":"a","text":"A","detail":null,"badge":{"text":"new","tone":"neutral"},"checked":false,"link":{"kind":"file","path":"a.txt","line":null},"actions":[{"type":"button","id":"b","title":"Go","style":"secondary","deliver":"queue"}],"deliver":"wake"}]})"},
        {R"({"type":"table","columns":["a","b"],"rows":[["1"],["1","2","3"]]})",
         R"({"type":"table","id":null,"columns":["a","b"],"rows":[["1"],["1","2","3"]]})"},
        {R"({"type":"keyValue","rows":[{"key":"k","value":"v"}]})", R"({"type":"keyValue","id":null,"rows":[{"key":"k","value":"v"}]})"},
        {R"({"type":"progress","value":3,"total":4})", R"({"type":"progress","id":null,"value":3.0,"total":4.0,"label":null})"},
        {R"({"type":"progress","value":7,"total":0.5,"label":"x"})", R"({"type":"progress","id":null,"value":7.0,"total":0.5,"label":"x"})"},
        {R"({"type":"image","attachmentId":"att"})", R"({"type":"image","id":null,"attachmentId":"att","caption":null})"},
        {R"({"type":"web","id":"w","source":"page/index.html"})", R"({"type":"web","id":"w","source":"page/index.html","height":null,"revision":0})"},
        {R"({"type":"web","id":"w","source":"https://x","height":120,"revision":3})", R"({"type":"web","id":"w","source":"https://x","height":120.0,"revision":3})"},
        {R"({"type":"link","title":"Notes","target":{"kind":"workspace","workspaceId":"w1"}})",
         R"({"type":"link","id":null,"title":"Notes","target":{"kind":"workspace","workspaceId":"w1"}})"},
        {R"({"type":"button","id":"b1","title":"Run"})", R"({"type":"button","id":"b1","title":"Run","style":"secondary","deliver":"queue"})"},
        {R"({"type":"textField","id":"f1"})",
         R"({"type":"textField","id":"f1","label":null,"placeholder":null,"multiline":false,"submitTitle":null,"value":"","deliver":"queue"})"},
        {R"({"type":"toggle","id":"t1","label":"Dark"})", R"({"type":"toggle","id":"t1","label":"Dark","on":false,"deliver":"queue"})"},
        {R"({"type":"picker","id":"p1","label":"Pick","options":[{"value":"a","title":"A","icon":"x"}],"selected":"zz"})",
         R"({"type":"picker","id":"p1","label":"Pick","options":[{"value":"a","title":"A"}],"selected":"zz","deliver":"queue"})"},
    };
    for (const auto& c : cases) {
        std::string expected = *c.written ? c.written : c.input;
        // This first read goes through a parsed value; the checks at the end of the loop read from
        // text, so both entry points must build the same node.
        auto node = json::from_value<PanelNode>(json::parse(c.input));
        EXPECT_EQ(json::to_text(node), expected) << c.input;
        EXPECT_EQ(json::to_text(json::to_value(node)), expected) << c.input;
        // The written text reads back to the same node, from text and from a parsed value.
        EXPECT_EQ(json::from_text<PanelNode>(expected), node) << c.input;
        // Writing the reread node must change nothing more: defaults are filled in once, and the
        // written form is stable from then on.
        EXPECT_EQ(json::to_text(json::from_text<PanelNode>(expected)), expected) << c.input;
    }
}

// Messages carry no path to the failing node: a text without `markdown` two containers down
// reports the same words as one at the top. A key with a default may be left out but may not be
// null, as `collapsible`, `actions`, `style` and `on` show. Containers and dividers may lack an
// `id`, while lists, web views, buttons and text fields may not.
TEST(PanelNode, Refusals) {
    // Tags are matched exactly, so neither a capital letter nor an underscore spelling of a known
    // kind is accepted.
    const std::string unknown_column = std::string("unknown variant `Column`, ") + all_kinds;
    const std::string unknown_key_value = std::string("unknown variant `key_value`, ") + all_kinds;
    struct Case {
        const char* input;
        // Owns its text because two rows use messages put together at run time; the inputs are
        // literals, so a pointer is enough there.
        std::string error;
    } cases[] = {
        {R"("column")", "invalid type: string \"column\", expected internally tagged enum PanelNode"},
        {R"({"children":[]})", "missing field `type`"},
        {R"({"type":"Column","children":[]})", unknown_column},
        {R"({"type":"key_value","rows":[]})", unknown_key_value},
        {R"({"type":"section"})", "missing field `title`"},
        {R"({"type":"section","title":"S","collapsible":null,"children":[]})", "invalid type: null, expected a boolean"},
        {R"({"type":"divider","id":"a","id":"b"})", "duplicate field `id`"},
        {R"({"type":"column","children":[{"type":"row","children":[{"type":"text"}]}]})", "missing field `markdown`"},
        {R"({"type":"list","items":[]})", "missing field `id`"},
        {R"({"type":"list","id":"l"})", "missing field `items`"},
        {R"({"type":"list","id":"l","items":[{"id":"a","text":"A","actions":null}]})", "invalid type: null, expected a sequence"},
        {R"({"type":"list","id":"l","items":[{"id":"a","text":"A","deliver":null}]})", "invalid type: null, expected string or map"},
        {R"({"type":"list","id":"l","items":[{"id":"a","text":"A","badge":"new"}]})", "invalid type: string \"new\", expected struct PanelBadge"},
        {R"({"type":"list","id":"l","items":[{"id":"a","text":"A","badge":{"text":"x","tone":"Info"}}]})",
         "unknown variant `Info`, expected one of `neutral`, `info`, `success`, `warning`, `danger`"},
        {R"({"type":"table","columns":[],"rows":[[5]]})", "invalid type: integer `5`, expected a string"},
        {R"({"type":"keyValue","rows":[{"key":"k","value":true}]})", "invalid type: boolean `true`, expected a string"},
        {R"({"type":"keyValue","rows":[],"rows":[]})", "duplicate field `rows`"},
        {R"({"type":"progress","value":"3","total":4})", "invalid type: string \"3\", expected f64"},
        {R"({"type":"image"})", "missing field `attachmentId`"},
        {R"({"type":"web","source":"x"})", "missing field `id`"},
        {R"({"type":"web","id":"w"})", "missing field `source`"},
        {R"({"type":"web","id":"w","source":"x","revision":-1})", "invalid value: integer `-1`, expected u64"},
        {R"({"type":"web","id":"w","source":"x","revision":1.5})", "invalid type: floating point `1.5`, expected u64"},
        {R"({"type":"web","id":"w","source":"x","height":"tall"})", "invalid type: string \"tall\", expected f64"},
        {R"({"type":"link","target":{"kind":"url","url":"x"}})", "missing field `title`"},
        {R"({"type":"link","title":"t"})", "missing field `target`"},
        {R"({"type":"button","title":"Run"})", "missing field `id`"},
        {R"({"type":"button"})", "missing field `id`"},
        {R"({"type":"button","id":"b","title":"Run","style":"Primary"})",
         "unknown variant `Primary`, expected one of `secondary`, `primary`, `destructive`"},
        {R"({"type":"button","id":"b","title":"Run","style":null})", "invalid type: null, expected string or map"},
        {R"({"type":"button","id":"b","title":"Run","deliver":"later"})",
         "unknown variant `later`, expected one of `local`, `queue`, `wake`"},
        {R"({"type":"textField"})", "missing field `id`"},
        {R"({"type":"toggle","id":"t"})", "missing field `label`"},
        {R"({"type":"toggle","id":"t1","label":"Dark","on":null})", "invalid type: null, expected a boolean"},
        {R"({"type":"picker","id":"p","label":"L"})", "missing field `options`"},
        {R"({"type":"picker","id":"p","label":"L","options":[{"title":"A"}]})", "missing field `value`"},
        {R"({"type":"picker","id":"p","label":"L","options":[{"value":"a"}]})", "missing field `title`"},
        {R"({"type":"picker","id":"p","label":"L","options":{}})", "invalid type: map, expected a sequence"},
    };
    // The input is added to a failure's output, since the same message is expected from several
    // rows, such as the missing `id`.
    for (const auto& c : cases) EXPECT_EQ(value_error<PanelNode>(c.input), c.error) << c.input;
}


// Children are nodes held inside nodes, so a copy that shared them would let an edit deep in one
// tree show up in the other. The test therefore changes the copy two levels down, not at its root.
TEST(PanelNode, CopiesAreDeep) {
    auto tree = json::from_text<PanelNode>(
        R"({"type":"column","children":[{"type":"section","title":"S","children":[{"type":"text","markdown":"a"}]}]})");
    PanelNode copy = tree;
    // Refers into `copy`, not `tree`. std::get throws if a node holds another kind, so the path
    // must match the JSON above: a column, then its section.
    auto& section = std::get<PanelNode::Section>(std::get<PanelNode::Column>(copy.value).children[0].value);
    std::get<PanelNode::Text>(section.children[0].value).markdown = "changed";
    // Growing this vector may move its elements, which would leave a reference to the text node
    // dangling. None is kept from the line before, and `section` itself lives in the column's
    // vector, which does not change.
    section.children.push_back(PanelNode{PanelNode::Divider{}});
    EXPECT_EQ(json::to_text(tree),
              R"({"type":"column","id":null,"children":[{"type":"section","id":null,"title":"S","collapsible":false,"children":[{"type":"text","id":null,"markdown":"a"}]}]})");
    EXPECT_NE(copy, tree);
}

// `node_id` gives a pointer so that a node without an id can answer with null, as the divider
// does. A button, whose id is required, and a row, whose id is optional, are read through the same
// call.
TEST(PanelNode, IdAndType) {
    auto divider = json::from_text<PanelNode>(R"({"type":"divider"})");
    EXPECT_EQ(mg_proto::panel::node_id(divider), nullptr);
    EXPECT_EQ(mg_proto::panel::node_type(divider), "divider");
    auto button = json::from_text<PanelNode>(R"({"type":"button","id":"b","title":"t"})");
    // ASSERT ends the test on null, so the next line does not dereference a null pointer.
    ASSERT_NE(mg_proto::panel::node_id(button), nullptr);
    EXPECT_EQ(*mg_proto::panel::node_id(button), "b");
    auto row = json::from_text<PanelNode>(R"({"type":"row","id":"r","children":[]})");
    EXPECT_EQ(*mg_proto::panel::node_id(row), "r");
}

// Nests `levels` columns, the innermost holding a divider.
PanelNode nested_columns(std::size_t levels) {
    // With `levels` 0 this bare divider is the result, at depth 1.
    PanelNode node{PanelNode::Divider{}};
    // The new column is built with a copy of `node` before the assignment replaces it, so `node`
    // can stand on both sides. Each turn adds two levels, the column object and its `children`
    // array, which makes the depth 1 + 2 * levels.
    for (std::size_t i = 0; i < levels; ++i) node = PanelNode{PanelNode::Column{std::nullopt, {node}}};
    return node;
}

TEST(PanelBodyDepth, CountsWrittenNestingLevels) {
    using mg_proto::panel::body_depth;
    // Objects and arrays count one level each, empty ones included; strings and nulls add none.
    // The list row gives 5: the node, its `items` array, the item, its `actions` array and the
    // divider in it.
    struct Case {
        const char* body;
        std::size_t depth;
    } cases[] = {
        {R"({"type":"divider"})", 1},
        {R"({"type":"column","children":[]})", 2},
        {R"({"type":"column","children":[{"type":"divider"}]})", 3},
        {R"({"type":"table","columns":[],"rows":[["a"]]})", 3},
        {R"({"type":"link","title":"t","target":{"kind":"url","url":"u"}})", 2},
        {R"({"type":"list","id":"l","items":[{"id":"a","text":"A","actions":[{"type":"divider"}]}]})", 5},
    };
    for (const auto& c : cases) EXPECT_EQ(body_depth(json::from_text<PanelNode>(c.body)), c.depth) << c.body;
}

TEST(PanelBodyDepth, RefusesBodiesThatWouldNotReadBack) {
    using mg_proto::panel::body_depth_error;
    using mg_proto::panel::max_body_depth;
    // 31 columns around a divider: 63 levels; 32: 65.
    EXPECT_EQ(mg_proto::panel::body_depth(nested_columns(31)), 63u);
    // 63 is the deepest that columns around a divider can get within the limit of 64, because
    // their depth is odd and the next step is 65.
    EXPECT_FALSE(body_depth_error(nested_columns(31)));
    auto error = body_depth_error(nested_columns(32));
    // Ends the test if there is no error, since the next line dereferences it.
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, "panel body is nested 65 levels deep, at most 64 are allowed");
    // Every accepted body still reads back when it sits three levels down in a message.
    std::string message = R"({"type":"event","event":{"data":)" + json::to_text(nested_columns(31)) + "}}";
    // Two objects enclose the body here, so the parser meets 2 + 63 = 65 nested levels.
    EXPECT_NO_THROW(json::parse(message));
    // Fails at compile time if the limit grows too far: 64 + 3 = 67 passes, 123 would be the
    // largest limit that still does, and 124 would stop the build.
    static_assert(max_body_depth + 3 < 127);
}

} } // namespace
