#pragma once
// The sparse value form of a declared type, as clients write records: every optional member
// that holds none is left out instead of written as null, at every depth, and a record may name
// keys that this form never writes (`json_sparse_skips`) and optional keys that it writes as null
// when they hold none (`json_sparse_nulls`). Free JSON values are kept as they are, nulls
// included. Types with a codec of their own are written by that codec.
//
//   static constexpr std::array<std::string_view, 1> json_sparse_skips = {"statusIsManual"};
//   static constexpr std::array<std::string_view, 1> json_sparse_nulls = {"baseRef"};

#include <map>
#include <optional>
#include <string>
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

template <class T>
bool skipped(std::string_view key) {
    if constexpr (requires { T::json_sparse_skips; }) {
        for (auto k : T::json_sparse_skips)
            if (k == key) return true;
    }
    return false;
}

template <class T>
bool written_as_null(std::string_view key) {
    if constexpr (requires { T::json_sparse_nulls; }) {
        for (auto k : T::json_sparse_nulls)
            if (k == key) return true;
    }
    return false;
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
                    if (skipped<T>(f.key)) return;
                    if constexpr (is_optional<M>::value)
                        if (!m) {
                            if (written_as_null<T>(f.key)) o.emplace_back(std::string(f.key), Value());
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
