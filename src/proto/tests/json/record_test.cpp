/*
 * Declares sample records, enums and tagged unions and checks how they are read and written
 * through their field lists. A record's json_fields sets the key order for writing, the order of
 * elements when it is read from a list, and what an absent key means. The same types are read from
 * text, from a parsed value and from buffered content; the three differ in what they accept and in
 * their messages, and only text gives a line and column. Further tests cover the options for
 * strict keys and unknown tags, and the sparse form, which drops empty optionals.
 */
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "mg_proto/json.hpp"

namespace json = mg_proto::json;

namespace sample {

// The order must match the names given to MG_JSON_ENUM below, which are paired with the
// enumerators by position.
enum class Color { Red, DarkBlue, Green };
enum class Side { Left, Right };

// Has one member for each common kind of field, so most refusals can be provoked by changing a
// single key.
struct Gadget {
    std::string id;
    std::optional<std::string> note;
    std::uint32_t count = 0;
    std::int64_t at = 0;
    // The initial value 0 is that of a Gadget built in code. A text without this key gives 6770
    // instead, from the field list.
    std::uint16_t port = 0;
    Color color = Color::Red;
    std::optional<double> score;
    std::vector<std::string> tags;
    bool enabled = true;
    std::map<std::string, std::string> env;

    static constexpr std::string_view json_name = "Gadget";
    // An absent required key is refused, an absent optional one is empty, and an absent defaulted
    // one takes the value given here or else the empty value of its type. Reordering the entries
    // changes the written text and the meaning of the list form, and adding one changes the "10
    // elements" in the messages.
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("id", &Gadget::id),
                          optional("note", &Gadget::note),
                          required("count", &Gadget::count),
                          required("at", &Gadget::at),
                          defaulted("port", &Gadget::port, std::uint16_t{6770}),
                          required("color", &Gadget::color),
                          optional("score", &Gadget::score),
                          defaulted("tags", &Gadget::tags),
                          defaulted("enabled", &Gadget::enabled, true),
                          defaulted("env", &Gadget::env)};
    }
    friend bool operator==(const Gadget&, const Gadget&) = default;
};

// Parameters of a request: never positional, named after the request.
struct Move {
    std::optional<std::string> accountId;
    std::uint64_t position = 0;
    static constexpr std::string_view json_name = "Move";
    // Takes the place of "struct Move" in refusals about the type of the whole value.
    static constexpr std::string_view json_expecting = "struct variant Request::ClaudeAccountMove";
    // Turns off the list form, so [null,1] is refused as a sequence instead of being read by
    // position.
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        // UsizeCodec makes refusals say usize where a plain 64-bit field would say u64.
        return std::tuple{optional("accountId", &Move::accountId), required<json::UsizeCodec>("position", &Move::position)};
    }
};

// Both members are omitted fields: an empty one leaves no key, where an optional one would be
// written as null.
struct Patch {
    std::optional<std::string> name;
    std::optional<Side> side;
    static constexpr std::string_view json_name = "Patch";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{omitted("name", &Patch::name), omitted("side", &Patch::side)};
    }
};

// The result may be any JSON, null included, but its key has to be present.
struct Response {
    std::uint64_t id = 0;
    json::Value result;
    static constexpr std::string_view json_name = "Response";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("id", &Response::id), required("result", &Response::result)};
    }
};
struct Failure {
    std::uint64_t id = 0;
    std::string message;
    static constexpr std::string_view json_name = "Failure";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("id", &Failure::id), required("message", &Failure::message)};
    }
};
struct Holder {
    Side side = Side::Left;
    static constexpr std::string_view json_name = "Holder";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("side", &Holder::side)};
    }
};
// Has no members, so it can be read from an object whose other keys are unknown. That makes it fit
// to be the fallback of Lenient.
struct Ping {
    static constexpr std::string_view json_name = "Ping";
    static auto json_fields() { return std::tuple{}; }
};
// Keys left out around keys always written: the commas between them.
struct Mixed {
    std::optional<std::string> a;
    std::int64_t b = 0;
    std::optional<std::string> c;
    bool d = false;
    static constexpr std::string_view json_name = "Mixed";
    static auto json_fields() {
        using namespace json::fields;
        // The two omitted fields stand on either side of b, so a key may be missing at the start
        // as well as between two written ones.
        return std::tuple{omitted("a", &Mixed::a), required("b", &Mixed::b), omitted("c", &Mixed::c),
                          defaulted("d", &Mixed::d)};
    }
};
using Message = std::variant<Response, Failure, Holder>;
using Edit = std::variant<Mixed, Patch>;
using Lenient = std::variant<Holder, Ping>;

// Lax and sparse forms: a list the host tolerates absent, optional members at two depths, a free
// value, a key the sparse form never writes.
struct Inner {
    std::optional<std::string> note;
    std::uint32_t n = 0;
    static constexpr std::string_view json_name = "Inner";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{optional("note", &Inner::note), required("n", &Inner::n)};
    }
    friend bool operator==(const Inner&, const Inner&) = default;
};
// Combines fields that the sparse form treats differently, and holds Inner both in a list and as
// an optional member so that the rule is tested at depth.
struct Outer {
    std::string id;
    std::vector<Inner> items;
    std::optional<Inner> extra;
    json::Value free;
    bool hidden = false;
    bool flag = false;
    static constexpr std::string_view json_name = "Outer";
    // Lists keys by name. A key named here is left out of the sparse form whatever its value,
    // while ordinary writing is not affected.
    static constexpr std::array<std::string_view, 1> json_sparse_skips = {"hidden"};
    static auto json_fields() {
        using namespace json::fields;
        // A lax list may be absent unless the reader asks for strict keys. The codec on flag also
        // takes an explicit null as false, which a plain defaulted field refuses.
        return std::tuple{required("id", &Outer::id), lax("items", &Outer::items), optional("extra", &Outer::extra),
                          required("free", &Outer::free), defaulted("hidden", &Outer::hidden),
                          defaulted<json::NullAsDefaultCodec<bool>>("flag", &Outer::flag)};
    }
    friend bool operator==(const Outer&, const Outer&) = default;
};

// A record that names keys its sparse form never writes and an optional one it writes as null.
struct Target {
    std::optional<std::string> base;
    std::optional<std::string> note;
    std::optional<std::uint32_t> hidden;
    static constexpr std::string_view json_name = "Target";
    static constexpr std::array<std::string_view, 1> json_sparse_skips = {"hidden"};
    // base is written as null when empty, an exception to the sparse rule that drops empty
    // optionals such as note.
    static constexpr std::array<std::string_view, 1> json_sparse_nulls = {"base"};
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{optional("base", &Target::base), optional("note", &Target::note), optional("hidden", &Target::hidden)};
    }
    friend bool operator==(const Target&, const Target&) = default;
};

} // namespace sample

// Names are given in the order of the enumerators, so "darkBlue" belongs to the second one.
MG_JSON_ENUM(sample::Color, "red", "darkBlue", "green");
MG_JSON_ENUM(sample::Side, "left", "right");
// After the name used in messages come the tag key and one tag for each alternative, in the order
// of the variant. Reordering the variant without the tags would read one record as another.
MG_JSON_UNION(sample::Message, "Message", "type", "response", "error", "holder");
MG_JSON_UNION(sample::Edit, "Edit", "op", "mixed", "patch");
// The 1 is the index of the alternative used for an unknown tag, here Ping. It takes effect only
// when the reader sets the matching option.
MG_JSON_UNION_FALLBACK(sample::Lenient, "Lenient", "kind", 1, "holder", "ping");

namespace { namespace MG_UNITY_ID {

using sample::Gadget;

// Gives "ok" or the message of the refusal. The value that was read is dropped, so this suits
// cases that are about acceptance alone.
template <class T>
std::string text_error(std::string_view text, json::ReadOptions options = {}) {
    try {
        json::from_text<T>(text, options);
    } catch (const json::Error& e) {
        return e.what();
    }
    return "ok";
}

// Parsing is done outside the try block, so a malformed test text fails the test instead of
// passing for a refusal by the record. The source then picks which of the two readers gets the
// parsed value.
template <class T>
std::string value_error(std::string_view text, json::Source source) {
    json::Value v = json::parse(text);
    try {
        if (source == json::Source::Value)
            json::from_value<T>(v);
        else
            json::from_content<T>(v);
    } catch (const json::Error& e) {
        return e.what();
    }
    return "ok";
}

TEST(JsonRecord, WritesEveryKeyInDeclarationOrder) {
    Gadget g;
    g.id = "g1";
    g.count = 3;
    g.at = -5;
    g.color = sample::Color::DarkBlue;
    g.score = 0.5;
    g.tags = {"a", "b"};
    // The map is sorted by byte value, so "A" is written before "b" although it was inserted
    // second.
    g.env = {{"b", "2"}, {"A", "1"}};
    const std::string text =
        R"({"id":"g1","note":null,"count":3,"at":-5,"port":0,"color":"darkBlue","score":0.5,"tags":["a","b"],"enabled":true,"env":{"A":"1","b":"2"}})";
    EXPECT_EQ(json::to_text(g), text);
    // Direct writing and the way through a value are separate calls and have to give the same
    // text.
    EXPECT_EQ(json::to_text(json::to_value(g)), text);
    EXPECT_EQ(json::from_text<Gadget>(text), g);
    EXPECT_EQ(json::from_value<Gadget>(json::to_value(g)), g);
}

TEST(JsonRecord, DefaultsAndOptionals) {
    // Unknown keys are skipped, and unlike known ones they may be repeated. Known keys may come in
    // any order.
    auto g = json::from_text<Gadget>(R"({"color":"green","at":0,"count":1,"id":"x","unknown":[{"deep":null}],"unknown":1})");
    // The default comes from the field list, not from the member's initial value of 0.
    EXPECT_EQ(g.port, 6770);
    EXPECT_TRUE(g.enabled);
    EXPECT_FALSE(g.note);
    EXPECT_FALSE(g.score);
    EXPECT_TRUE(g.tags.empty());
    auto h = json::from_text<Gadget>(R"({"id":"x","note":null,"count":1,"at":0,"color":"red","score":2})");
    EXPECT_FALSE(h.note);
    EXPECT_EQ(h.score, 2.0); // floats take integers
}

TEST(JsonRecord, TextRefusals) {
    // The four required members without braces, so a case can add one more key. It is 39
    // characters long: with the brace, a comma and "count" in quotes, the repeated key ends at 1 +
    // 39 + 1 + 7 = column 48.
    const std::string base = R"("id":"x","count":1,"at":0,"color":"red")";
    // A repeated key is refused before its value is looked at, so "id":5 after "id":"x" reports
    // the duplicate and not the type. Missing fields are reported at the closing brace, the first
    // one in declaration order. For lists, the length in the message is the index at which a
    // required element was wanted: ["x",null,1,0] has four elements, port at index 4 takes its
    // default, and color at index 5 fails, hence "invalid length 5".
    struct Case {
        std::string text;
        std::string error;
    } cases[] = {
        {"{}", "missing field `id` at line 1 column 2"},
        {R"({"count":1})", "missing field `id` at line 1 column 11"},
        {R"({"id":"x"})", "missing field `count` at line 1 column 10"},
        {R"({"id":"x","id":"y"})", "duplicate field `id` at line 1 column 14"},
        {R"({"id":"x","id":5})", "duplicate field `id` at line 1 column 14"},
        {R"({"id":5,"id":"x"})", "invalid type: integer `5`, expected a string at line 1 column 7"},
        {R"({"id":null})", "invalid type: null, expected a string at line 1 column 10"},
        {R"({"ID":"x"})", "missing field `id` at line 1 column 10"},
        {"{" + base + R"(,"count":2})", "duplicate field `count` at line 1 column 48"},
        {"{" + base + R"(,"enabled":null})", "invalid type: null, expected a boolean at line 1 column 55"},
        {"{" + base + R"(,"port":70000})", "invalid value: integer `70000`, expected u16 at line 1 column 53"},
        {"{" + base + R"(,"port":-1})", "invalid value: integer `-1`, expected u16 at line 1 column 50"},
        {"{" + base + R"(,"port":1.0})", "invalid type: floating point `1.0`, expected u16 at line 1 column 51"},
        {"{" + base + R"(,"port":1e3})", "invalid type: floating point `1000.0`, expected u16 at line 1 column 51"},
        {"{" + base + R"(,"port":"1"})", "invalid type: string \"1\", expected u16 at line 1 column 51"},
        {"{" + base + R"(,"tags":{}})", "invalid type: map, expected a sequence at line 1 column 48"},
        {"{" + base + R"(,"tags":["a",2]})", "invalid type: integer `2`, expected a string at line 1 column 54"},
        {"{" + base + R"(,"score":"high"})", "invalid type: string \"high\", expected f64 at line 1 column 55"},
        {"{" + base + R"(,"env":[]})", "invalid type: sequence, expected a map at line 1 column 47"},
        {R"({"id":"x","count":4294967296,"at":0,"color":"red"})",
         "invalid value: integer `4294967296`, expected u32 at line 1 column 28"},
        {R"({"id":"x","count":1,"at":9223372036854775808,"color":"red"})",
         "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 44"},
        {R"({"id":"x","count":1,"at":-9223372036854775808,"color":"red"})", "ok"},
        {R"({"id":"x","count":1,"at":0,"color":"blue"})", "unknown variant `blue`, expected one of `red`, `darkBlue`, `green` at line 1 column 41"},
        {R"({"id":"x","count":1,"at":0,"color":"Red"})", "unknown variant `Red`, expected one of `red`, `darkBlue`, `green` at line 1 column 40"},
        {R"({"id":"x","count":1,"at":0,"color":{"green":null}})", "ok"},
        {R"({"id":"x","count":1,"at":0,"color":{"green":{}}})", "invalid type: map, expected unit at line 1 column 44"},
        {R"({"id":"x","count":1,"at":0,"color":1})", "expected value at line 1 column 36"},
        {R"({"id":"x","count":1,"at":0,"color":{}})", "expected value at line 1 column 37"},
        {"[]", "invalid length 0, expected struct Gadget with 10 elements at line 1 column 2"},
        {R"(["x",null,1,0])", "invalid length 5, expected struct Gadget with 10 elements at line 1 column 14"},
        {R"(["x",null,1,0,5,"red",null])", "ok"},
        {R"(["x",null,1,0,5,"red",null,[],true,{},"extra"])", "trailing characters at line 1 column 39"},
        {R"("x")", "invalid type: string \"x\", expected struct Gadget at line 1 column 3"},
        {"true", "invalid type: boolean `true`, expected struct Gadget at line 1 column 4"},
        {"null", "invalid type: null, expected struct Gadget at line 1 column 4"},
        {"{\n  \"id\": 1\n}", "invalid type: integer `1`, expected a string at line 2 column 9"},
        {"{" + base + "} x", "trailing characters at line 1 column 43"},
    };
    for (const auto& c : cases) EXPECT_EQ(text_error<Gadget>(c.text), c.error) << c.text;
}

TEST(JsonRecord, ParsedValueForms) {
    using json::Source;
    // Eleven elements for ten fields. Text refuses the surplus as trailing characters, while the
    // two readers of parsed values name the full length, each in its own words.
    const char* full = R"(["x",null,1,0,5,"red",null,[],true,{},"extra"])";
    EXPECT_EQ(value_error<Gadget>(full, Source::Value), "invalid length 11, expected fewer elements in array");
    EXPECT_EQ(value_error<Gadget>(full, Source::Content), "invalid length 11, expected 10 elements in sequence");
    // A plain value is never named by its index.
    const char* indexed = R"({"id":"x","count":1,"at":0,"color":2})";
    EXPECT_EQ(value_error<Gadget>(indexed, Source::Value), "invalid type: integer `2`, expected string or map");
    EXPECT_EQ(value_error<Gadget>(indexed, Source::Content), "invalid type: integer `2`, expected string or map");
    // Buffered content also takes {"name": {}} for a plain value.
    const char* unit_map = R"({"id":"x","count":1,"at":0,"color":{"green":{}}})";
    EXPECT_EQ(value_error<Gadget>(unit_map, Source::Content), "ok");
    EXPECT_EQ(value_error<Gadget>(unit_map, Source::Value), "invalid type: map, expected unit");
    // A map stands for an enum value only if it has exactly one key, because the key is the name.
    EXPECT_EQ(value_error<Gadget>(R"({"id":"x","count":1,"at":0,"color":{"green":null,"red":null}})", Source::Value),
              "invalid value: map, expected map with a single key");
    // No position without text.
    EXPECT_EQ(value_error<Gadget>("{}", Source::Value), "missing field `id`");
}

TEST(JsonRecord, ParametersAreNeverPositional) {
    // These cases go through a parsed value, so the messages carry no position. The repeated
    // accountId can still be refused, since parsing keeps repeated keys. 18446744073709551616 is
    // one more than 64 bits can hold, so it has already become a double and is refused by type,
    // not by range.
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {R"({"position":0})", "ok"},
        {R"({"accountId":null,"position":0})", "ok"},
        {R"({"accountId":null,"accountId":"a","position":0})", "duplicate field `accountId`"},
        {R"({"position":-1})", "invalid value: integer `-1`, expected usize"},
        {R"({"position":1.5})", "invalid type: floating point `1.5`, expected usize"},
        {R"({"position":"2"})", "invalid type: string \"2\", expected usize"},
        {R"({"position":18446744073709551616})", "invalid type: floating point `18446744073709552000.0`, expected usize"},
        {R"({})", "missing field `position`"},
        {R"([null,1])", "invalid type: sequence, expected struct variant Request::ClaudeAccountMove"},
        {R"("x")", "invalid type: string \"x\", expected struct variant Request::ClaudeAccountMove"},
    };
    for (const auto& c : cases) EXPECT_EQ(value_error<sample::Move>(c.text, json::Source::Content), c.error) << c.text;
    sample::Move m{std::nullopt, 2};
    EXPECT_EQ(json::to_text(m), R"({"accountId":null,"position":2})");
}

TEST(JsonRecord, OmittedFieldsLeaveNoKey) {
    sample::Patch p;
    EXPECT_EQ(json::to_text(p), "{}");
    EXPECT_EQ(json::to_text(json::to_value(p)), "{}");
    p.side = sample::Side::Right;
    EXPECT_EQ(json::to_text(p), R"({"side":"right"})");
    EXPECT_EQ(json::to_text(json::to_value(p)), R"({"side":"right"})");
    // An omitted field still accepts null when read, with the same result as no key at all.
    EXPECT_FALSE(json::from_text<sample::Patch>(R"({"name":null})").name);
}

TEST(JsonRecord, CommasBetweenWrittenAndOmittedKeys) {
    // record is the text of the plain record, edit the text of the same record inside a union,
    // where the tag comes first and a comma is needed even before b.
    struct Case {
        std::optional<std::string> a, c;
        std::string record, edit;
    };
    const Case cases[] = {
        {{}, {}, R"({"b":7,"d":false})", R"({"op":"mixed","b":7,"d":false})"},
        {"x", {}, R"({"a":"x","b":7,"d":false})", R"({"op":"mixed","a":"x","b":7,"d":false})"},
        {{}, "y\n", R"({"b":7,"c":"y\n","d":false})", R"({"op":"mixed","b":7,"c":"y\n","d":false})"},
        {"x", "y", R"({"a":"x","b":7,"c":"y","d":false})", R"({"op":"mixed","a":"x","b":7,"c":"y","d":false})"},
    };
    for (const auto& t : cases) {
        // Every combination is written four ways, as record and as union, each directly and
        // through a value, because each way has to place the commas correctly.
        sample::Mixed m{t.a, 7, t.c, false};
        EXPECT_EQ(json::to_text(m), t.record);
        EXPECT_EQ(json::to_text(json::to_value(m)), t.record);
        EXPECT_EQ(json::to_text(sample::Edit{m}), t.edit);
        EXPECT_EQ(json::to_text(json::to_value(sample::Edit{m})), t.edit);
    }
    // Only omitted keys, after the tag: a comma before the first one written, none when none is.
    EXPECT_EQ(json::to_text(sample::Edit{sample::Patch{}}), R"({"op":"patch"})");
    // The first member is empty and the second is written, so the comma after the tag has to come
    // from side and not from name.
    EXPECT_EQ(json::to_text(sample::Edit{sample::Patch{{}, sample::Side::Left}}), R"({"op":"patch","side":"left"})");
    EXPECT_EQ(json::to_text(sample::Edit{sample::Patch{"n", sample::Side::Left}}),
              R"({"op":"patch","name":"n","side":"left"})");
}

TEST(JsonUnion, ReadsTagAnywhereAndWritesItFirst) {
    // The tag comes last here, so the members before it have to be held until the record type is
    // known.
    auto m = json::from_text<sample::Message>(R"({"id":4,"message":"x","type":"error"})");
    ASSERT_EQ(m.index(), 1u);
    EXPECT_EQ(std::get<sample::Failure>(m).id, 4u);
    EXPECT_EQ(json::to_text(m), R"({"type":"error","id":4,"message":"x"})");
    EXPECT_EQ(json::to_text(json::to_value(m)), R"({"type":"error","id":4,"message":"x"})");
    auto r = json::from_text<sample::Message>(R"({"type":"response","id":1,"result":null})");
    EXPECT_TRUE(std::get<sample::Response>(r).result.is_null());
    // In list form the first element is the tag and the rest fill the fields by position: 7 is the
    // id and the empty list is the result.
    auto a = json::from_text<sample::Message>(R"(["response",7,[]])");
    EXPECT_EQ(std::get<sample::Response>(a).id, 7u);
    EXPECT_EQ(json::tag_of(a), "response");
}

TEST(JsonUnion, Refusals) {
    // Where a refusal points depends on when it arises. A bad tag is reported where the tag ends,
    // column 16 for "notice", while a missing result is found only after the whole object has been
    // read and is reported at its closing brace, column 26.
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {R"({"type":"response","id":1})", "missing field `result` at line 1 column 26"},
        {R"({"id":1})", "missing field `type` at line 1 column 8"},
        {R"({"type":"notice","id":1})", "unknown variant `notice`, expected one of `response`, `error`, `holder` at line 1 column 16"},
        {R"({"type":"error","type":"error","id":1,"message":""})", "duplicate field `type` at line 1 column 22"},
        {R"({"type":true})", "invalid type: boolean `true`, expected variant identifier at line 1 column 12"},
        {R"([])", "missing field `type` at line 1 column 2"},
        {R"(["error",1])", "invalid length 1, expected struct Failure with 2 elements at line 1 column 11"},
        {R"(5)", "invalid type: integer `5`, expected internally tagged enum Message at line 1 column 1"},
        // The variant's own fields are read from the buffered object: refusals point at its end.
        {R"({"type":"error","id":"1","message":""} )", "invalid type: string \"1\", expected u64 at line 1 column 38"},
        // Buffered content takes a plain value as {"name": {}}.
        {R"({"type":"holder","side":{"right":{}}})", "ok"},
        {R"({"type":"holder","side":1})", "invalid type: integer `1`, expected string or map at line 1 column 26"},
        // Text never names a variant by its index.
        {R"({"type":2,"side":"left"})", "invalid type: integer `2`, expected variant identifier at line 1 column 9"},
    };
    for (const auto& c : cases) EXPECT_EQ(text_error<sample::Message>(c.text), c.error) << c.text;
}

TEST(JsonUnion, BufferedContentMayNameTheVariantByIndex) {
    // Index 2 is the third alternative, Holder. Only buffered content takes a number as the tag; a
    // plain parsed value refuses it just as text does.
    auto m = json::from_content<sample::Message>(json::parse(R"({"type":2,"side":"left"})"));
    EXPECT_EQ(m.index(), 2u);
    // There are three alternatives, so 3 is the first index out of range.
    EXPECT_EQ(value_error<sample::Message>(R"({"type":3})", json::Source::Content),
              "invalid value: integer `3`, expected variant index 0 <= i < 3");
    EXPECT_EQ(value_error<sample::Message>(R"({"type":2,"side":"left"})", json::Source::Value),
              "invalid type: integer `2`, expected variant identifier");
}

TEST(JsonUnion, FallbackOnlyWhenAsked) {
    // Besides the unknown tag it has a key that Ping does not know, which the fallback has to
    // ignore as well.
    const char* unknown = R"({"kind":"later","x":1})";
    EXPECT_EQ(text_error<sample::Lenient>(unknown), "unknown variant `later`, expected `holder` or `ping` at line 1 column 15");
    json::ReadOptions lenient{.fallback_unknown_tags = true};
    // The option belongs to a single read, so the same text is refused above and accepted here.
    EXPECT_EQ(json::from_text<sample::Lenient>(unknown, lenient).index(), 1u);
    EXPECT_EQ(json::to_text(sample::Lenient{sample::Ping{}}), R"({"kind":"ping"})");
}

TEST(JsonRecord, LaxKeysAreRequiredOnlyByStrictReaders) {
    // The list is absent but everything required is there, so only the strict option can make the
    // difference.
    const char* without = R"({"id":"a","free":null})";
    EXPECT_TRUE(json::from_text<sample::Outer>(without).items.empty());
    json::ReadOptions strict{.strict_keys = true};
    EXPECT_EQ(text_error<sample::Outer>(without, strict), "missing field `items` at line 1 column 22");
    EXPECT_EQ(json::from_text<sample::Outer>(R"({"id":"a","items":[{"n":1}],"free":null})", strict).items.size(), 1u);
}

TEST(JsonRecord, NullAsDefaultTakesNullAndAbsence) {
    for (const char* text : {R"({"id":"a","free":1})", R"({"id":"a","free":1,"flag":null})"})
        EXPECT_FALSE(json::from_text<sample::Outer>(text).flag) << text;
    EXPECT_TRUE(json::from_text<sample::Outer>(R"({"id":"a","free":1,"flag":true})").flag);
    // The codec widens the field by null alone; a number is still not a boolean.
    EXPECT_EQ(text_error<sample::Outer>(R"({"id":"a","free":1,"flag":1})"),
              "invalid type: integer `1`, expected a boolean at line 1 column 27");
}

TEST(JsonSparse, LeavesOutNoneAtEveryDepthAndKeepsFreeNulls) {
    // hidden is true and yet must not appear, which shows that the key is skipped by name and not
    // because it holds a default. flag is false and does appear, as the sparse form drops empty
    // optionals and not defaults.
    sample::Outer o{"a", {{std::nullopt, 1}, {"x", 2}}, std::nullopt, json::Value(), true, false};
    EXPECT_EQ(json::to_text(json::to_sparse_value(o)),
              R"({"id":"a","items":[{"n":1},{"note":"x","n":2}],"free":null,"flag":false})");
    // The optional is now filled, so its key appears, while the empty note inside it is still
    // dropped.
    o.extra = sample::Inner{std::nullopt, 3};
    // A null inside a free value is data and not an empty optional, so it has to stay.
    o.free = json::Value::object({{"k", json::Value()}});
    EXPECT_EQ(json::to_text(json::to_sparse_value(o)),
              R"({"id":"a","items":[{"n":1},{"note":"x","n":2}],"extra":{"n":3},"free":{"k":null},"flag":false})");
    // Unions keep their tag first; records with a codec of their own write themselves.
    EXPECT_EQ(json::to_text(json::to_sparse_value(sample::Lenient{sample::Ping{}})), R"({"kind":"ping"})");
    // At the top level there is no key that could be left out, so an empty optional becomes null.
    EXPECT_EQ(json::to_text(json::to_sparse_value(std::optional<sample::Inner>{})), "null");
}

TEST(JsonSparse, WritesTheNamedNullsAndNeverTheSkippedKeys) {
    EXPECT_EQ(json::to_text(json::to_sparse_value(sample::Target{})), R"({"base":null})");
    // The 7 in hidden is dropped although it is a real value, and base is written normally once it
    // has one.
    EXPECT_EQ(json::to_text(json::to_sparse_value(sample::Target{"main", "n", 7})), R"({"base":"main","note":"n"})");
    // Nested, as a record's member.
    EXPECT_EQ(json::to_text(json::to_sparse_value(std::vector<sample::Target>{{std::nullopt, "n", 7}})), R"([{"base":null,"note":"n"}])");
}

} } // namespace
