#pragma once
// Helpers shared by the record tests: reading refusals as text and round trips of any record.

#include <functional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "mg_proto/json.hpp"
#include "../support/cases.hpp"

namespace domain_host_test {

namespace json = mg_proto::json;

using mg_proto::testing::text_error;

// The refusal without its position.
template <class T>
std::string refusal(std::string_view text) {
    return mg_proto::testing::text_message<T>(text);
}

// The refusal of the same JSON as an already-parsed value (no position).
template <class T>
std::string value_refusal(std::string_view text) {
    return mg_proto::testing::value_error<T>(text);
}

// Writes x both ways, compares with `expected`, and reads it back from text, value and content.
template <class T>
void expect_round_trip(const T& x, std::string_view expected) {
    std::string text = json::to_text(x);
    EXPECT_EQ(text, expected);
    EXPECT_EQ(json::to_text(json::to_value(x)), text) << "value writer differs for " << expected;
    EXPECT_TRUE(json::from_text<T>(text) == x) << "text read back differs: " << expected;
    EXPECT_TRUE(json::from_value<T>(json::to_value(x)) == x) << "value read back differs: " << expected;
    EXPECT_TRUE(json::from_content<T>(json::parse(text)) == x) << "content read back differs: " << expected;
}

// One case of a table whose rows read different record types.
struct ReadCase {
    std::string name;
    std::function<std::string(std::string_view)> read;
    std::string text;
    std::string expected;
};

} // namespace domain_host_test
