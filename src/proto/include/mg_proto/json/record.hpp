#pragma once
// Records declared once: their fields, keys, presence classes and types drive the reader
// (objects and the array form), the compact writer and the value writer.
//
//   struct Folder {
//       std::string id;
//       std::optional<std::string> parentId;
//       std::vector<std::string> projectIds;
//       static constexpr std::string_view json_name = "Folder";
//       static auto json_fields() {
//           using namespace mg_proto::json::fields;
//           return std::tuple{required("id", &Folder::id), optional("parentId", &Folder::parentId),
//                             defaulted("projectIds", &Folder::projectIds)};
//       }
//   };
//
// Optional members:
//   static constexpr std::string_view json_expecting = "struct variant Request::X";  // refusal text
//   static constexpr bool json_positional = false;  // refuse the array form

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "mg_proto/json/codec.hpp"

namespace mg_proto::json {

enum class Presence : std::uint8_t {
    Required,  // absent: "missing field"; null only if the type takes null
    Optional,  // absent or null: none; written as null
    Defaulted, // absent: the default; null only if the type takes null
    Omitted,   // like Optional, but none is left out when writing
    Lax,       // like Defaulted, except that a reader with `ReadOptions::strict_keys` needs the key
};

template <class T, class M, class C, Presence P>
struct Field {
    using Owner = T;
    using Member = M;
    using FieldCodec = C;
    static constexpr Presence presence = P;

    std::string_view key;
    M T::*member;
    M fallback{};
};

namespace fields {

template <class C, class M>
using codec_for = std::conditional_t<std::is_void_v<C>, Codec<M>, C>;

template <class C = void, class T, class M>
constexpr auto required(std::string_view key, M T::*m) {
    return Field<T, M, codec_for<C, M>, Presence::Required>{key, m};
}

template <class C = void, class T, class M>
constexpr auto optional(std::string_view key, std::optional<M> T::*m) {
    return Field<T, std::optional<M>, codec_for<C, std::optional<M>>, Presence::Optional>{key, m};
}

template <class C = void, class T, class M>
constexpr auto defaulted(std::string_view key, M T::*m, M fallback = M{}) {
    return Field<T, M, codec_for<C, M>, Presence::Defaulted>{key, m, std::move(fallback)};
}

// Written by every current writer, tolerated absent by the host's readers, required by strict ones.
template <class C = void, class T, class M>
constexpr auto lax(std::string_view key, M T::*m, M fallback = M{}) {
    return Field<T, M, codec_for<C, M>, Presence::Lax>{key, m, std::move(fallback)};
}

template <class C = void, class T, class M>
constexpr auto omitted(std::string_view key, std::optional<M> T::*m) {
    return Field<T, std::optional<M>, codec_for<C, std::optional<M>>, Presence::Omitted>{key, m};
}

} // namespace fields

template <class T>
concept JsonRecord = requires {
    T::json_fields();
    T::json_name;
};

template <JsonRecord T>
struct RecordCodec {
    using Fields = decltype(T::json_fields());
    static constexpr std::size_t N = std::tuple_size_v<Fields>;

    static const Fields& fields() {
        static const Fields f = T::json_fields();
        return f;
    }

    static const std::array<std::string_view, N>& keys() {
        static const auto k = std::apply([](const auto&... f) { return std::array<std::string_view, N>{f.key...}; },
                                         fields());
        return k;
    }

    // `,"key":` ready to append; from its second byte on when no comma is owed.
    static const std::array<std::string, N>& member_prefixes() {
        static const auto k = [] {
            std::array<std::string, N> out;
            for (std::size_t i = 0; i < N; ++i) {
                out[i].push_back(',');
                write_string(out[i], keys()[i]);
                out[i].push_back(':');
            }
            return out;
        }();
        return k;
    }

    // Whether a field before `I` is always written, so that field `I` always owes a comma.
    template <std::size_t I>
    static constexpr bool comma_settled() {
        return []<std::size_t... J>(std::index_sequence<J...>) {
            return ((std::tuple_element_t<J, Fields>::presence != Presence::Omitted) || ... || false);
        }(std::make_index_sequence<I>{});
    }

    static const std::string& expecting_text() {
        static const std::string s = [] {
            if constexpr (requires { T::json_expecting; })
                return std::string(T::json_expecting);
            else
                return "struct " + std::string(T::json_name);
        }();
        return s;
    }
    static std::string_view expecting() { return expecting_text(); }

    static constexpr bool positional() {
        if constexpr (requires { T::json_positional; })
            return T::json_positional;
        else
            return true;
    }

    static std::size_t index_of(std::string_view key) {
        const auto& k = keys();
        for (std::size_t i = 0; i < N; ++i)
            if (k[i] == key) return i;
        return N;
    }

    template <std::size_t I>
    static void read_one(const Value& v, const ReadContext& ctx, T& out) {
        const auto& f = std::get<I>(fields());
        using F = std::remove_cvref_t<decltype(f)>;
        F::FieldCodec::read(v, ctx, out.*(f.member));
    }

    static void read_field(std::size_t i, const Value& v, const ReadContext& ctx, T& out) {
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (void)((i == I ? (read_one<I>(v, ctx, out), true) : false) || ...);
        }(std::make_index_sequence<N>{});
    }

    // A field that was not given: its default, none, or the missing-field refusal.
    template <std::size_t I>
    static void absent_one(const Value& holder, const ReadContext& ctx, T& out, bool positional_read,
                           std::size_t length_index) {
        const auto& f = std::get<I>(fields());
        using F = std::remove_cvref_t<decltype(f)>;
        if constexpr (F::presence == Presence::Defaulted) {
            out.*(f.member) = f.fallback;
        } else if (F::presence == Presence::Lax && !(ctx.options.strict_keys && !positional_read)) {
            out.*(f.member) = f.fallback;
        } else if (positional_read) {
            ctx.invalid_length(holder, length_index,
                               expecting_text() + " with " + std::to_string(N) + (N == 1 ? " element" : " elements"));
        } else if constexpr (F::presence == Presence::Required || F::presence == Presence::Lax) {
            ctx.missing_field(holder, f.key);
        } else {
            out.*(f.member) = typename F::Member{};
        }
    }

    static void absent(std::size_t i, const Value& holder, const ReadContext& ctx, T& out, bool positional_read) {
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (void)((i == I ? (absent_one<I>(holder, ctx, out, positional_read, i), true) : false) || ...);
        }(std::make_index_sequence<N>{});
    }

    static void read_object(const Value& obj, const ReadContext& ctx, T& out) {
        std::array<bool, N> seen{};
        for (const auto& m : obj.as_object()) {
            std::size_t i = index_of(m.key);
            if (i == N) continue;
            if (seen[i]) ctx.duplicate_field(m.value, m.key);
            seen[i] = true;
            read_field(i, m.value, ctx, out);
        }
        for (std::size_t i = 0; i < N; ++i)
            if (!seen[i]) absent(i, obj, ctx, out, false);
    }

    // The array form: field values in declaration order; defaulted fields may be left off at the end.
    static void read_array(std::span<const Value> items, const Value& holder, const ReadContext& ctx, T& out) {
        for (std::size_t i = 0; i < N; ++i) {
            if (i < items.size())
                read_field(i, items[i], ctx, out);
            else
                absent(i, holder, ctx, out, true);
        }
        if (items.size() > N) {
            switch (ctx.source) {
            case Source::Text: ctx.fail(items[N], Anchor::Peek, "trailing characters");
            case Source::Value: ctx.invalid_length(holder, items.size(), "fewer elements in array");
            case Source::Content:
                ctx.invalid_length(holder, items.size(),
                                   std::to_string(N) + (N == 1 ? " element in sequence" : " elements in sequence"));
            }
        }
    }

    static void read(const Value& v, const ReadContext& ctx, T& out) {
        if (v.is_object())
            read_object(v, ctx, out);
        else if (v.is_array() && positional())
            read_array(v.as_array(), v, ctx, out);
        else
            ctx.invalid_type(v, expecting());
    }

    // Appends the members without braces; `first` says whether a comma is owed before the next.
    // Once a field that is always written has gone out, the comma before each later one is
    // known without looking, and goes out with its key in one append.
    static void write_members(std::string& out, const T& v, bool& first) {
        const auto& prefixes = member_prefixes();
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (
                [&] {
                    const auto& f = std::get<I>(fields());
                    using F = std::remove_cvref_t<decltype(f)>;
                    const auto& m = v.*(f.member);
                    if constexpr (F::presence == Presence::Omitted)
                        if (!m) return;
                    const std::string& prefix = prefixes[I];
                    if constexpr (comma_settled<I>()) {
                        out.append(prefix);
                    } else {
                        const std::size_t skip = first ? 1 : 0;
                        out.append(prefix.data() + skip, prefix.size() - skip);
                        first = false;
                    }
                    F::FieldCodec::write(out, m);
                }(),
                ...);
        }(std::make_index_sequence<N>{});
        if constexpr (comma_settled<N>()) first = false;
    }

    static void write(std::string& out, const T& v) {
        out.push_back('{');
        bool first = true;
        write_members(out, v, first);
        out.push_back('}');
    }

    static void add_members(Object& o, const T& v) {
        std::apply(
            [&](const auto&... f) {
                (
                    [&] {
                        using F = std::remove_cvref_t<decltype(f)>;
                        const auto& m = v.*(f.member);
                        if constexpr (F::presence == Presence::Omitted)
                            if (!m) return;
                        o.emplace_back(std::string(f.key), F::FieldCodec::to_value(m));
                    }(),
                    ...);
            },
            fields());
    }

    static Value to_value(const T& v) {
        Object o;
        o.reserve(N);
        add_members(o, v);
        return Value(std::move(o));
    }
};

template <JsonRecord T>
struct Codec<T> : RecordCodec<T> {
    // Written as declared; a record with a codec of its own may write itself otherwise.
    static constexpr bool declared_form = true;
};

} // namespace mg_proto::json
