#pragma once
// Internally tagged unions: a `std::variant` of records whose object also holds a tag member
// naming the variant ("type", "kind", "op"). The tag may stand anywhere when read and is written
// first; the array form starts with the tag.
//
//   using HostMessage = std::variant<Response, Failure, EventMessage>;
//   MG_JSON_UNION(HostMessage, "HostMessage", "type", "response", "error", "event");
//
// A union may name a fallback variant (`MG_JSON_UNION_FALLBACK`): with
// `ReadOptions::fallback_unknown_tags` an unknown tag reads as that variant.

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "mg_proto/json/record.hpp"

namespace mg_proto::json {

// Specialise with `name`, `tag`, `names` (one per alternative, in order) and `fallback`
// (an alternative's index, or -1).
template <class V>
struct UnionTraits;

// Specialise with `text` for a union whose readers under `ReadOptions::own_unknown_tag_texts`
// refuse an unknown tag as that text followed directly by the tag.
template <class V>
struct UnknownTagText;

template <class V>
concept JsonUnion = requires {
    UnionTraits<V>::tag;
    UnionTraits<V>::names;
};

template <JsonUnion V>
struct Codec<V> {
    using Traits = UnionTraits<V>;
    static constexpr std::size_t N = std::variant_size_v<V>;
    static_assert(Traits::names.size() == N, "one tag text per alternative");

    static const std::string& expecting_text() {
        static const std::string s = "internally tagged enum " + std::string(Traits::name);
        return s;
    }
    static std::string_view expecting() { return expecting_text(); }

    static std::size_t read_tag(const Value& t, const ReadContext& ctx) {
        if (t.is_string()) {
            for (std::size_t i = 0; i < N; ++i)
                if (Traits::names[i] == t.as_string()) return i;
            if (ctx.options.fallback_unknown_tags && Traits::fallback >= 0) return static_cast<std::size_t>(Traits::fallback);
            if constexpr (requires { UnknownTagText<V>::text; })
                if (ctx.options.own_unknown_tag_texts)
                    ctx.fail(t, Anchor::End, std::string(UnknownTagText<V>::text) + std::string(t.as_string()));
            ctx.unknown_variant(t, Anchor::End, t.as_string(), Traits::names);
        }
        // Only buffered content may name the variant by its index.
        if (t.kind() == Kind::UInt && ctx.source == Source::Content) {
            if (t.as_uint() >= N) ctx.invalid_value(t, "variant index 0 <= i < " + std::to_string(N));
            return static_cast<std::size_t>(t.as_uint());
        }
        ctx.invalid_type(t, "variant identifier");
    }

    template <std::size_t I>
    static void read_alternative(const Value& v, std::span<const Value> rest, bool positional, const ReadContext& ctx,
                                 V& out) {
        using Alt = std::variant_alternative_t<I, V>;
        auto& alt = out.template emplace<I>();
        if (positional)
            RecordCodec<Alt>::read_array(rest, v, ctx, alt);
        else
            RecordCodec<Alt>::read_object(v, ctx, alt);
    }

    static void read_variant(std::size_t i, const Value& v, std::span<const Value> rest, bool positional,
                             const ReadContext& ctx, V& out) {
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (void)((i == I ? (read_alternative<I>(v, rest, positional, ctx, out), true) : false) || ...);
        }(std::make_index_sequence<N>{});
    }

    static void read(const Value& v, const ReadContext& ctx, V& out) {
        if (v.is_object()) {
            std::size_t index = N;
            for (const auto& m : v.as_object()) {
                if (m.key != Traits::tag) continue;
                if (index != N) ctx.duplicate_field(m.value, m.key);
                index = read_tag(m.value, ctx);
            }
            if (index == N) ctx.missing_field(v, Traits::tag);
            // The variant's fields are read from the buffered object.
            read_variant(index, v, {}, false, ctx.content_of(v), out);
        } else if (v.is_array()) {
            const auto& a = v.as_array();
            if (a.empty()) ctx.missing_field(v, Traits::tag);
            std::size_t index = read_tag(a[0], ctx);
            read_variant(index, v, std::span<const Value>(a).subspan(1), true, ctx.content_of(v), out);
        } else {
            ctx.invalid_type(v, expecting());
        }
    }

    static void write(std::string& out, const V& v) {
        out.push_back('{');
        write_string(out, Traits::tag);
        out.push_back(':');
        write_string(out, Traits::names[v.index()]);
        bool first = false;
        std::visit([&](const auto& alt) { RecordCodec<std::remove_cvref_t<decltype(alt)>>::write_members(out, alt, first); },
                   v);
        out.push_back('}');
    }

    static Value to_value(const V& v) {
        Object o;
        o.emplace_back(std::string(Traits::tag), Value(Traits::names[v.index()]));
        std::visit([&](const auto& alt) { RecordCodec<std::remove_cvref_t<decltype(alt)>>::add_members(o, alt); }, v);
        return Value(std::move(o));
    }
};

// The tag text of the variant a union holds.
template <JsonUnion V>
std::string_view tag_of(const V& v) {
    return UnionTraits<V>::names[v.index()];
}

} // namespace mg_proto::json

#define MG_JSON_UNION_FALLBACK(Type, Name, Tag, Fallback, ...)                                                        \
    template <>                                                                                                        \
    struct mg_proto::json::UnionTraits<Type> {                                                                         \
        static constexpr std::string_view name = Name;                                                                 \
        static constexpr std::string_view tag = Tag;                                                                   \
        static constexpr auto names = std::to_array<std::string_view>({__VA_ARGS__});                                 \
        static constexpr int fallback = Fallback;                                                                      \
    }

#define MG_JSON_UNION(Type, Name, Tag, ...) MG_JSON_UNION_FALLBACK(Type, Name, Tag, -1, __VA_ARGS__)
