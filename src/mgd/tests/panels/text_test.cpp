// A panel body as the agent reads it.
#include <gtest/gtest.h>

#include "mg_proto/json.hpp"
#include "mgd/panels/text.hpp"

namespace mgd::panels_testing {
namespace {

// One body holds each kind of node, so the expected text doubles as a table of how they read. The
// column itself adds no line; its children follow one another in order.
TEST(PanelText, EveryKindAsItsLines) {
    auto body = mg_proto::json::from_text<mg_proto::panel::PanelNode>(R"({"type":"column","children":[
        {"type":"section","title":"Plan","children":[{"type":"heading","text":"Steps"}]},
        {"type":"list","id":"l","items":[{"id":"a","text":"one","checked":true,"detail":"d","badge":{"text":"new"}},
                                         {"id":"b","text":"two","checked":false},{"id":"c","text":"three"}]},
        {"type":"table","columns":["k","v"],"rows":[["1","2"]]},
        {"type":"keyValue","rows":[{"key":"a","value":"b"}]},
        {"type":"progress","value":3.0,"total":4.5,"label":"Done"},
        {"type":"divider"},
        {"type":"button","id":"go","title":"Go"},
        {"type":"textField","id":"f","label":"Note","value":"hi"},
        {"type":"textField","id":"g","value":""},
        {"type":"toggle","id":"t","label":"Dark","on":true},
        {"type":"picker","id":"p","label":"Size","options":[{"value":"s","title":"Small"}],"selected":"x"}]})");
    // The divider, the button and the text field with an empty value give no line. 3.0 is written
    // as 3 while 4.5 keeps its fraction, and the picker reads none because its selected x matches
    // no option.
    EXPECT_EQ(panels::body_text(body), "## Plan\n# Steps\n- [x] one \u2014 d (new)\n- [ ] two\n- three\nk | v\n1 | 2\na: b\n"
                               "Done: 3/4.5\nNote: hi\n[x] Dark\nSize: none");
    // A body with nothing to read gives an empty text, without a stray line break.
    EXPECT_EQ(panels::body_text(mg_proto::json::from_text<mg_proto::panel::PanelNode>(R"({"type":"divider"})")), "");
}

} // namespace
} // namespace mgd::panels_testing
