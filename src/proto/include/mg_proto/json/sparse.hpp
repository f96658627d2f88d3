#pragma once
// The sparse value form of a declared type, as clients write records: every optional member
// that holds none is left out instead of written as null, at every depth, and a record may name
// keys that this form never writes (`json_sparse_skips`) and optional keys that it writes as null
// when they hold none (`json_sparse_nulls`). Free JSON values are kept as they are, nulls
// included. Types with a codec of their own are written by that codec.
//
//   static constexpr std::array<std::string_view, 1> json_sparse_skips = {"statusIsManual"};
//   static constexpr std::array<std::string_view, 1> json_sparse_nulls = {"baseRef"};

#include <algorithm>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "mg_proto/json/codec.hpp"
#include "mg_proto/json/record.hpp"
#include "mg_proto/json/union.hpp"

namespace mg_proto::json {

template <class T>
Value to_sparse_value(const T& v);

namespace sparse_detail {

template <class T> struct is_optional : std::false_type {};
template <class T> struct is_optional<std::optional<T>> : std::true_type {};
template <class T> struct is_vector : std::false_type {};
template <class T> struct is_vector<std::vector<T>> : std::true_type {};
template <class T> struct is_text_map : std::false_type {};
template <class T> struct is_text_map<std::map<std::string, T>> : std::true_type {};

// A record whose codec is the declaration's own (not one that writes the record its own way).
template <class T>
constexpr bool plain_record() {
    if constexpr (JsonRecord<T>)
        return requires { Codec<T>::declared_form; };
    else
        return false;
}

template <class T>
constexpr bool plain_union() {
    if constexpr (JsonUnion<T>)
        return requires { typename Codec<T>::Traits; };
    else
        return false;
}

enum class KeyList { skips, nulls };

// Whether record T names `key` in that list of its sparse form; a record without the list names
// no key.
template <class T, KeyList list>
bool names(std::string_view key) {
    const auto keys = [] {
        if constexpr (list == KeyList::skips && requires { T::json_sparse_skips; })
            return std::span<const std::string_view>(T::json_sparse_skips);
        else if constexpr (list == KeyList::nulls && requires { T::json_sparse_nulls; })
            return std::span<const std::string_view>(T::json_sparse_nulls);
        else
            return std::span<const std::string_view>();
    }();
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

template <class T>
void add_members(Object& o, const T& v) {
    std::apply(
        [&](const auto&... f) {
            (
                [&] {
                    using F = std::remove_cvref_t<decltype(f)>;
                    using M = typename F::Member;
                    const auto& m = v.*(f.member);
                    if (names<T, KeyList::skips>(f.key)) return;
                    if constexpr (is_optional<M>::value)
                        if (!m) {
                            if (names<T, KeyList::nulls>(f.key)) o.emplace_back(std::string(f.key), Value());
                            return;
                        }
                    if constexpr (std::is_same_v<typename F::FieldCodec, Codec<M>>)
                        o.emplace_back(std::string(f.key), to_sparse_value(m));
                    else
                        o.emplace_back(std::string(f.key), F::FieldCodec::to_value(m));
                }(),
                ...);
        },
        RecordCodec<T>::fields());
}

} // namespace sparse_detail

template <class T>
Value to_sparse_value(const T& v) {
    using namespace sparse_detail;
    if constexpr (is_optional<T>::value) {
        return v ? to_sparse_value(*v) : Value();
    } else if constexpr (is_vector<T>::value) {
        Array a;
        a.reserve(v.size());
        for (const auto& e : v) a.push_back(to_sparse_value(e));
        return Value(std::move(a));
    } else if constexpr (is_text_map<T>::value) {
        Object o;
        o.reserve(v.size());
        for (const auto& [k, e] : v) o.emplace_back(k, to_sparse_value(e));
        return Value(std::move(o));
    } else if constexpr (plain_union<T>()) {
        Object o;
        o.emplace_back(std::string(UnionTraits<T>::tag), Value(tag_of(v)));
        std::visit([&](const auto& alt) { add_members(o, alt); }, v);
        return Value(std::move(o));
    } else if constexpr (plain_record<T>()) {
        Object o;
        add_members(o, v);
        return Value(std::move(o));
    } else {
        return Codec<T>::to_value(v);
    }
}

} // namespace mg_proto::json
