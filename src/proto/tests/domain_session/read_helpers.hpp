#pragma once
// Reading helpers for tables of cases: the refusal text, or "ok".

#include <string>
#include <string_view>

#include "mg_proto/json.hpp"
#include "../support/cases.hpp"

namespace read_helpers {

namespace json = mg_proto::json;

using mg_proto::testing::content_error;
using mg_proto::testing::text_error;
using mg_proto::testing::text_message;
using mg_proto::testing::value_error;

// Read from text and written back compactly.
template <class T>
std::string round_trip(std::string_view text) {
    return json::to_text(json::from_text<T>(text));
}

} // namespace read_helpers
