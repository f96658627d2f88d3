/*
 * Checks the JSON value type the client uses: parsing and writing, lookups that give null or empty
 * instead of failing, equality with matching hashes, and conversion to and from typed records.
 * Numbers behave as doubles throughout, which decides how they compare, print and decode. Lookups
 * are lenient, whereas writing and decoding throw when a value can't be represented.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "MGKit/Protocol/JsonValue.hpp"
#include "mg_proto/domain/host.hpp"

namespace mgkit {
namespace { namespace MG_UNITY_ID {

using Case = JSONValue::Case;

TEST(JSONValue, ReadsEachKind) {
    const std::pair<const char*, Case> cases[] = {{"1", Case::Number}, {"1.0", Case::Number}, {"true", Case::Bool},
                                                  {"\"1\"", Case::String}, {"null", Case::Null}, {"[]", Case::Array},
                                                  {"{}", Case::Object}};
    for (const auto& [text, kind] : cases) EXPECT_EQ(JSONValue::parse(text).kind(), kind) << text;
    EXPECT_EQ(JSONValue::parse("1"), JSONValue::parse("1.0"));
    // A number never equals a bool or a string of the same look.
    EXPECT_NE(JSONValue::parse("1"), JSONValue(true));
    EXPECT_NE(JSONValue::parse("1"), JSONValue("1"));
}

TEST(JSONValue, WritesIntegralNumbersAsIntegers) {
    EXPECT_EQ(JSONValue::number(80.0).text(), "80");
    EXPECT_EQ(JSONValue::number(0.5).text(), "0.5");
    EXPECT_EQ(JSONValue::number(-3).text(), "-3");
    EXPECT_EQ(JSONValue(3), JSONValue::number(3.0));
    // This is 2^53, and it must be written in full, without an exponent.
    EXPECT_EQ(JSONValue(JSONValue::Array{JSONValue::number(9007199254740992.0)}).text(), "[9007199254740992]");
    const double bad[] = {std::nan(""), std::numeric_limits<double>::infinity()};
    // JSON has no form for NaN or infinity, so writing throws even when the number sits deep
    // inside an array in an object.
    for (double d : bad) {
        JSONValue nested{{"a", JSONValue(JSONValue::Array{JSONValue::number(d)})}};
        EXPECT_THROW((void)nested.text(), mg_proto::json::Error);
    }
}

TEST(JSONValue, AccessorsNeverFail) {
    JSONValue obj{{"a", 1}, {"s", "x"}};
    JSONValue arr(JSONValue::Array{1, 2});
    // Indexing a value of the wrong kind, a missing member, or an index of -1 or 2 in a
    // two-element array gives null.
    EXPECT_TRUE(JSONValue("x")["a"].isNull());
    EXPECT_TRUE(obj["missing"].isNull());
    EXPECT_EQ(obj["s"].string(), "x");
    EXPECT_TRUE(arr[-1].isNull());
    EXPECT_TRUE(arr[2].isNull());
    EXPECT_EQ(arr[1], JSONValue(2));
    EXPECT_TRUE(obj.array().empty());
    EXPECT_TRUE(arr.object().empty());
    EXPECT_FALSE(JSONValue(1).string());
    // An empty object is still an object, distinct from null.
    EXPECT_FALSE(JSONValue::object({}).isNull());
}

TEST(JSONValue, EqualityAndHashing) {
    std::hash<JSONValue> h;
    EXPECT_EQ(JSONValue::number(0.0), JSONValue::number(-0.0));
    // The two zeros differ in their bits but compare equal, so their hashes must agree, or lookups
    // in hashed containers would miss.
    EXPECT_EQ(h(JSONValue::number(0.0)), h(JSONValue::number(-0.0)));
    auto nan = JSONValue::number(std::nan(""));
    // NaN is unequal even to itself, as with plain doubles.
    EXPECT_NE(nan, nan);
    // Member order affects neither equality nor hash.
    JSONValue ab{{"a", 1}, {"b", 2}}, ba{{"b", 2}, {"a", 1}};
    EXPECT_EQ(ab, ba);
    EXPECT_EQ(h(ab), h(ba));
    // Canonically equivalent text: é precomposed and decomposed.
    EXPECT_EQ(JSONValue("\xC3\xA9"), JSONValue("e\xCC\x81"));
    EXPECT_EQ(h(JSONValue("\xC3\xA9")), h(JSONValue("e\xCC\x81")));
}

TEST(JSONValue, DecodesRecordsThroughTheSharedDeclarations) {
    EXPECT_EQ(JSONValue(4096).decode<std::uint64_t>(), 4096u);
    // Decoding to an unsigned integer neither rounds a fraction nor wraps a negative number.
    EXPECT_THROW(JSONValue::number(1.5).decode<std::uint64_t>(), mg_proto::json::Error);
    EXPECT_THROW(JSONValue(-1).decode<std::uint64_t>(), mg_proto::json::Error);
    // 2^53 + 1 has no exact double, so parsing has already rounded it to 2^53 before decode sees
    // it.
    EXPECT_EQ(JSONValue::parse("9007199254740993").decode<std::uint64_t>(), 9007199254740992u);
    // Null decodes to an empty optional, but a plain record can't be made from it.
    EXPECT_FALSE(JSONValue().decode<std::optional<mg_proto::domain::PushRegistration>>());
    EXPECT_THROW(JSONValue().decode<mg_proto::domain::PushRegistration>(), mg_proto::json::Error);
    mg_proto::domain::PushRegistration r{"t", "production", "topic"};
    auto v = JSONValue::encoding(r);
    EXPECT_EQ(v["token"].string(), "t");
    EXPECT_EQ(v.decode<mg_proto::domain::PushRegistration>(), r);
    // Absent optional members are left out, not written as null.
    mg_proto::domain::HostLink link{"h", "Studio", "k", {}, std::nullopt};
    EXPECT_EQ(JSONValue::encoding(link).object().count("relay"), 0u);
    // A missing required member is an error and isn't filled with a default.
    JSONValue partial{{"token", "t"}};
    EXPECT_THROW(partial.decode<mg_proto::domain::PushRegistration>(), mg_proto::json::Error);
}

} } // namespace
} // namespace mgkit
