#pragma once
// Reading helpers for tables of cases: the refusal text a reader gives, or "ok".

#include <string>
#include <string_view>

#include "mg_proto/json.hpp"

namespace mg_proto::testing {

namespace detail {
template <class Read>
std::string refusal(Read read, bool with_position) {
    try {
        read();
    } catch (const json::Error& e) {
        return with_position ? e.what() : e.message();
    }
    return "ok";
}
} // namespace detail

// From text, with the " at line L column C" suffix.
template <class T>
std::string text_error(std::string_view text) {
    return detail::refusal([&] { json::from_text<T>(text); }, true);
}

// From text, without the position suffix.
template <class T>
std::string text_message(std::string_view text) {
    return detail::refusal([&] { json::from_text<T>(text); }, false);
}

// From an already-parsed value.
template <class T>
std::string value_error(std::string_view text) {
    json::Value v = json::parse(text);
    return detail::refusal([&] { json::from_value<T>(v); }, false);
}

// From content a parent buffered.
template <class T>
std::string content_error(std::string_view text) {
    json::Value v = json::parse(text);
    return detail::refusal([&] { json::from_content<T>(v); }, false);
}

} // namespace mg_proto::testing
