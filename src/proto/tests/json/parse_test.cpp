/*
 * Pins down how JSON text becomes values and how values become text again. Parsing cases cover
 * member order, number kinds, escapes, rounding, depth, the exact refusal messages and the sink
 * that receives array elements while parsing is still going on. Writing cases compare the
 * block-wise string writer with a simple one kept in the test, and check number forms by reading
 * them back. Several tests join both halves, since text that is parsed and written again should
 * keep its order, its repeated keys and its number kinds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "mg_proto/json.hpp"

namespace json = mg_proto::json;
using json::Kind;
using json::Value;

namespace { namespace MG_UNITY_ID {

// Returns the message of a refusal, or "parsed" when there was none. An exception of another type
// is not caught and fails the test.
std::string parse_error(std::string_view text) {
    try {
        json::parse(text);
    } catch (const json::Error& e) {
        return e.what();
    }
    return "parsed";
}

TEST(JsonParse, KeepsMemberOrderRepeatsAndNumberKinds) {
    // The number kind follows from the text: 18446744073709551615 is 2^64 - 1 and still fits UInt,
    // one more becomes a Double, and a negative integer is an Int. "-0" has to be a Double because
    // an integer could not keep its sign.
    Value v = json::parse(R"( {"b":1,"a":-2,"b":1.5,"c":18446744073709551615,"d":18446744073709551616,"e":-0} )");
    const auto& o = v.as_object();
    // The count is asserted first because the lines below index up to o[5].
    ASSERT_EQ(o.size(), 6u);
    EXPECT_EQ(o[0].key, "b");
    EXPECT_EQ(o[1].key, "a");
    EXPECT_EQ(o[2].key, "b");
    EXPECT_EQ(o[0].value.kind(), Kind::UInt);
    EXPECT_EQ(o[1].value.kind(), Kind::Int);
    EXPECT_EQ(o[1].value.as_int(), -2);
    EXPECT_EQ(o[2].value.kind(), Kind::Double);
    EXPECT_EQ(o[3].value.kind(), Kind::UInt);
    EXPECT_EQ(o[3].value.as_uint(), 18446744073709551615ull);
    EXPECT_EQ(o[4].value.kind(), Kind::Double);
    EXPECT_EQ(o[5].value.kind(), Kind::Double); // "-0" is no integer
    EXPECT_TRUE(std::signbit(o[5].value.as_double()));
    // Repeated keys are kept and written back, in order.
    EXPECT_EQ(json::to_text(v), R"({"b":1,"a":-2,"b":1.5,"c":18446744073709551615,"d":1.8446744073709552e19,"e":-0.0})");
}

TEST(JsonParse, DecodesEscapes) {
    Value v = json::parse(R"(["a\"b\\c\/\b\f\n\r\t\u00e9\ud83d\ude00"])");
    EXPECT_EQ(v.as_array()[0].as_string(), "a\"b\\c/\b\f\n\r\t\xc3\xa9\xf0\x9f\x98\x80");
}

TEST(JsonParse, FloatsAreCorrectlyRounded) {
    // Values whose nearest double a sloppy conversion misses.
    for (const char* s : {"2.2250738585072011e-308", "0.1", "1.7976931348623157e308", "9007199254740993.0", "4.9e-324"}) {
        // strtod serves as the reference. 9007199254740993 is 2^53 + 1, halfway between two
        // doubles, and the tie goes to the even one, 9007199254740992.
        double expected = std::strtod(s, nullptr);
        Value v = json::parse(std::string("[") + s + "]");
        EXPECT_EQ(v.as_array()[0].as_double(), expected) << s;
    }
    // A number too small for a double becomes zero, whereas one too large is refused, as 1e400 is
    // further down.
    EXPECT_EQ(json::parse("1e-400").as_double(), 0.0);
}

TEST(JsonParse, DepthLimit) {
    // 127 nested lists are the most that is accepted. The refusal comes at the 128th opening
    // bracket, so its column is 128 and the closing brackets are not reached.
    std::string ok(127, '['), deep(128, '[');
    ok += std::string(127, ']');
    deep += std::string(128, ']');
    EXPECT_NO_THROW(json::parse(ok));
    EXPECT_EQ(parse_error(deep), "recursion limit exceeded at line 1 column 128");
}

// The table fixes message and position, the loop after it only that the text is refused. At the
// end of input the column is that of the last character read, 0 for empty text; trailing text is
// reported at its first character, with line breaks starting a new count; a number out of range is
// reported at its last digit.
TEST(JsonParse, Refusals) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"  ", "EOF while parsing a value at line 1 column 2"},
        {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
        {"[1,2", "EOF while parsing a list at line 1 column 4"},
        {"{} x", "trailing characters at line 1 column 4"},
        {"{}\n\n  {}", "trailing characters at line 3 column 3"},
        {"1 2", "trailing characters at line 1 column 3"},
        {"[1e400]", "number out of range at line 1 column 6"},
        {"[-1e400]", "number out of range at line 1 column 7"},
        {"\xef\xbb\xbf{}", "invalid unicode code point at line 1 column 1"},
        {"[tru]", "expected value at line 1 column 2"},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_error(c.text), c.error) << c.text;
    // Anything malformed is refused rather than guessed at.
    for (const char* bad : {"[1,]", "{\"a\" 1}", "{1:2}", "[01]", "[\"\x01\"]", "[\"\\x\"]", "[\"\\ud800\"]", "[\"\xff\"]", "nan", "[.5]", "{\"a\":1,}"})
        EXPECT_NE(parse_error(bad), "parsed") << bad;
}

// The outermost object's array of the sink's key goes element by element to the taker chosen
// from the members before it; arrays elsewhere, and one the sink declines, stay whole.
TEST(JsonParse, ASinkTakesTheElementsOfItsArrayAsTheyComplete) {
    // taken counts the elements handed to the sink, kept those left in the parsed array.
    struct Case {
        std::string text;
        std::size_t taken;
        std::size_t kept;
    };
    // In the third case the outer "result" is an object and the array sits one level deeper, so
    // nothing is taken and the check on kept does not run. In the fourth the outermost value is a
    // list, which has no members for the sink to match.
    const Case cases[] = {
        {R"({"type":"response","id":5,"result":[1,{"a":[2,3]},"x",[4]]})", 4, 0},
        {R"({"type":"response","result":[1,2],"id":5})", 0, 2}, // no id before it: declined
        {R"({"type":"response","id":5,"other":[1,2],"result":{"result":[3]}})", 0, 0},
        {R"([{"result":[1]}])", 0, 0},
    };
    for (const auto& c : cases) {
        std::vector<Value> taken;
        std::string id_seen;
        // The chooser is called when the array is reached, and before looks up a member that has
        // already been read, giving null for one that comes later. It is thus the order in the
        // text that decides whether the id can be found.
        const json::ElementSink sink{"result", [&](const std::function<const Value*(std::string_view)>& before) {
                                         const auto* id = before("id");
                                         // Returning an empty function declines the array, which
                                         // is then stored in the value as usual.
                                         if (!id) return std::function<void(Value&&)>();
                                         id_seen = std::to_string(id->as_uint());
                                         // The taker refers to taken in the loop body, which
                                         // outlives the parse call that uses it.
                                         return std::function<void(Value&&)>([&](Value&& v) { taken.push_back(std::move(v)); });
                                     }};
        const auto v = json::parse(c.text, sink);
        EXPECT_EQ(taken.size(), c.taken) << c.text;
        const auto* result = v.is_object() ? v.find("result") : nullptr;
        if (result && result->is_array()) {
            EXPECT_EQ(result->as_array().size(), c.kept) << c.text;
        }
        // Only the first case takes anything, and it takes four elements, so indexes 1 and 2
        // exist. Element 1 arrives whole, with its own inner list in place.
        if (c.taken) {
            EXPECT_EQ(id_seen, "5");
            EXPECT_EQ(taken[1], json::parse(R"({"a":[2,3]})"));
            EXPECT_EQ(taken[2], Value(std::string("x")));
        }
    }
    // Text that does not parse still fails, after some elements were taken.
    std::size_t count = 0;
    const json::ElementSink counting{"result", [&](const std::function<const Value*(std::string_view)>&) {
                                         return std::function<void(Value&&)>([&](Value&&) { ++count; });
                                     }};
    // Both numbers are complete before the text breaks off, so the count reaches 2 and then the
    // error is thrown. Whoever supplies a sink must be ready to drop what it received.
    EXPECT_THROW(json::parse(R"({"id":1,"result":[1,2,)", counting), json::Error);
    EXPECT_EQ(count, 2u);
}

TEST(JsonWrite, EscapesAndNumbers) {
    Value v = Value::object({{"s", Value(std::string("q\"b\\\x01\x1f\x7f\n\t\r\b\f\xc3\xa9/"))},
                             {"i", Value(-5)},
                             {"u", Value(7u)},
                             {"f", Value(1.0)}});
    EXPECT_EQ(json::to_text(v), "{\"s\":\"q\\\"b\\\\\\u0001\\u001f\x7f\\n\\t\\r\\b\\f\xc3\xa9/\",\"i\":-5,\"u\":7,\"f\":1.0}");
}

// Every byte at every place of strings that fill blocks of sixteen and eight and leave tails,
// between plain bytes: the writer scans whole blocks at a time, and must escape exactly what a
// byte-by-byte writer does.
TEST(JsonWrite, EscapesEveryByteWhereverItStands) {
    auto one_by_one = [](std::string_view s) {
        static constexpr char hex[] = "0123456789abcdef";
        std::string out = "\"";
        for (unsigned char c : s) {
            switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
            }
        }
        return out + "\"";
    };
    // The lengths lie on and next to multiples of eight, so the byte under test falls into full
    // blocks as well as into the tail that follows them.
    for (std::size_t length : {1u, 7u, 8u, 9u, 16u, 17u, 23u, 24u, 25u, 33u}) {
        for (std::size_t at = 0; at < length; ++at) {
            for (int b = 0; b < 256; ++b) {
                // 'a' needs no escape, so the byte at this place is the only one that can change
                // the output.
                std::string s(length, 'a');
                s[at] = static_cast<char>(b);
                std::string out;
                json::write_string(out, s);
                ASSERT_EQ(out, one_by_one(s)) << "byte " << b << " at " << at << " of " << length;
            }
        }
    }
    // Runs of escapes, escapes next to non-ASCII bytes, and one at each end of a long string.
    for (std::string s : {std::string(40, '"'), std::string("\xe2\x80\x94\"\n\xff\x7f\x20\x1f\x21\x5b\x5c\x5d\x80"),
                          "\n" + std::string(70, 'x') + "\\", std::string("\0\0\0\0\0\0\0\0\0", 9)}) {
        // The prefix must survive, which shows that write_string appends. The string of zero bytes
        // is built with an explicit length, since it would otherwise end at its first byte.
        std::string out = "prefix:";
        json::write_string(out, s);
        EXPECT_EQ(out, "prefix:" + one_by_one(s));
    }
}

TEST(JsonWrite, FloatForms) {
    // Plain notation runs from 0.00001 up to 1e15, and 1e-6 and 1e16 switch to an exponent. A
    // whole number in plain notation keeps ".0" so that it reads back as a Double. Infinity and
    // NaN have no JSON form and become null.
    struct Case {
        double d;
        const char* text;
    } cases[] = {
        {1.0, "1.0"},         {0.42, "0.42"},      {1e-7, "1e-7"},
        {-1.5, "-1.5"},       {0.0, "0.0"},        {-0.0, "-0.0"},
        {1e15, "1000000000000000.0"},              {1e16, "1e16"},
        {1.5e16, "1.5e16"},   {0.00001, "0.00001"}, {0.000001, "1e-6"},
        {1e-6 * 1.5, "1.5e-6"},                 {123456.789, "123456.789"},
        {5e-324, "5e-324"},   {1.7976931348623157e308, "1.7976931348623157e308"},
        {-2.5e-300, "-2.5e-300"}, {1e100, "1e100"}, {-0.0001234, "-0.0001234"},
        {9007199254740993.0, "9007199254740992.0"}, {0.1 + 0.2, "0.30000000000000004"},
        {std::numeric_limits<double>::infinity(), "null"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
    };
    for (const auto& c : cases) {
        std::string out;
        json::write_double(out, c.d);
        EXPECT_EQ(out, c.text) << c.d;
        // The null written for a value that is not finite cannot be read back as that number. For
        // -0.0 this comparison would also accept 0.0, so its sign is guarded by the text check
        // above.
        if (std::isfinite(c.d)) {
            EXPECT_EQ(json::parse(out).to_double(), c.d) << out;
        }
    }
}

// The text of a type starts at the size last written for it, but a small text after a large one
// keeps no more than its own share of memory.
TEST(JsonWrite, ASmallTextAfterALargeOneKeepsLittleMemory) {
    const std::string large = json::to_text(Value(std::string(1 << 20, 'x')));
    // The two extra characters are the quotes.
    ASSERT_EQ(large.size(), (1u << 20) + 2);
    const std::string small = json::to_text(Value(std::string("y")));
    EXPECT_EQ(small, "\"y\"");
    EXPECT_LT(small.capacity(), 1024u);
    // Going back to a large text checks that it still comes out whole after the small one.
    const std::string again = json::to_text(Value(std::string(1 << 20, 'z')));
    EXPECT_EQ(again.size(), (1u << 20) + 2);
}

TEST(JsonWrite, FreeValuesRoundTripUnchanged) {
    for (const char* text : {R"({"z":{"b":[1,-1,1.5,true,null,"x"],"a":{}},"y":[]})", R"([0.1,1e-7,1.0,-0.0,18446744073709551615])"})
        EXPECT_EQ(json::to_text(json::parse(text)), text);
}

TEST(JsonDescribe, NamesValuesLikeRefusals) {
    EXPECT_EQ(json::describe(json::parse("null")), "null");
    EXPECT_EQ(json::describe(json::parse("true")), "boolean `true`");
    EXPECT_EQ(json::describe(json::parse("-3")), "integer `-3`");
    EXPECT_EQ(json::describe(json::parse("1.5")), "floating point `1.5`");
    EXPECT_EQ(json::describe(json::parse("1.0")), "floating point `1.0`");
    // Descriptions spell small and large numbers out without an exponent, unlike write_double,
    // which gives 1e-7 for this value.
    EXPECT_EQ(json::describe(json::parse("1e-7")), "floating point `0.0000001`");
    EXPECT_EQ(json::describe(json::parse("18446744073709551616")), "floating point `18446744073709552000.0`");
    EXPECT_EQ(json::describe(json::parse(R"("a\"b\\c\n\u0001")")), R"(string "a\"b\\c\n\u{1}")");
    EXPECT_EQ(json::describe(json::parse("[]")), "sequence");
    EXPECT_EQ(json::describe(json::parse("{}")), "map");
}

} } // namespace
