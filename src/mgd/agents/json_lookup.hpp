#pragma once
// Lenient reading of agent payloads: a member that is missing or of another type reads as absent,
// never as an error.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "mg_proto/json.hpp"

namespace mgd::agents::json_lookup {

namespace json = mg_proto::json;

// The value at a path of object members (each step the first member of that name); null when a
// step is missing or not an object.
inline const json::Value* at(const json::Value& v, std::initializer_list<std::string_view> path) {
    const json::Value* cur = &v;
    for (std::string_view key : path) {
        cur = cur->find(key);
        if (!cur)
            return nullptr;
    }
    return cur;
}

// The value at a path, or a null value.
inline const json::Value& at_or_null(const json::Value& v, std::initializer_list<std::string_view> path) {
    static const json::Value null;
    const json::Value* m = at(v, path);
    return m ? *m : null;
}

// The text at a path when it is a string.
inline const std::string* string_at(const json::Value& v, std::initializer_list<std::string_view> path) {
    const json::Value* m = at(v, path);
    return m && m->is_string() ? &m->as_string() : nullptr;
}

// An integer that fits a signed 64-bit number; fractions (and numbers written with one) do not.
inline std::optional<std::int64_t> int64_of(const json::Value* v) {
    if (!v)
        return std::nullopt;
    if (v->kind() == json::Kind::Int)
        return v->as_int();
    if (v->kind() == json::Kind::UInt && v->as_uint() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return static_cast<std::int64_t>(v->as_uint());
    return std::nullopt;
}

// Removes every member named `key` of an object; anything else is left alone.
inline void erase_members(json::Value& v, std::string_view key) {
    if (!v.is_object())
        return;
    auto& members = v.as_object();
    std::erase_if(members, [&](const json::Member& m) { return m.key == key; });
}

// Sets `key` of an object: the first member of that name takes the value and later ones go;
// without one the member is appended.
inline void set_member(json::Value& v, std::string_view key, json::Value value) {
    if (!v.is_object())
        return;
    json::Object kept;
    bool placed = false;
    for (auto& m : v.as_object()) {
        if (m.key != key) {
            kept.push_back(std::move(m));
        } else if (!placed) {
            kept.emplace_back(std::move(m.key), std::move(value));
            placed = true;
        }
    }
    if (!placed)
        kept.emplace_back(std::string(key), std::move(value));
    v.as_object() = std::move(kept);
}

} // namespace mgd::agents::json_lookup
