#pragma once
// Reading helpers for tables of cases: the refusal text, or "ok".

#include <string>
#include <string_view>

#include "mg_proto/json.hpp"

namespace read_helpers {

namespace json = mg_proto::json;

// From text, with the position suffix.
template <class T>
std::string text_error(std::string_view text) {
    try {
        json::from_text<T>(text);
    } catch (const json::Error& e) {
        return e.what();
    }
    return "ok";
}

// From text, without the position suffix.
template <class T>
std::string text_message(std::string_view text) {
    try {
        json::from_text<T>(text);
    } catch (const json::Error& e) {
        return e.message();
    }
    return "ok";
}

template <class T>
std::string value_error(std::string_view text) {
    json::Value v = json::parse(text);
    try {
        json::from_value<T>(v);
    } catch (const json::Error& e) {
        return e.what();
    }
    return "ok";
}

template <class T>
std::string content_error(std::string_view text) {
    json::Value v = json::parse(text);
    try {
        json::from_content<T>(v);
    } catch (const json::Error& e) {
        return e.what();
    }
    return "ok";
}

// Read from text and written back compactly.
template <class T>
std::string round_trip(std::string_view text) {
    return json::to_text(json::from_text<T>(text));
}

} // namespace read_helpers
