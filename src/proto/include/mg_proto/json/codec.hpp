/*
 * Converts between parsed `Value` trees and C++ types, with the rules for each type picked at
 * compile time. Container codecs call the codec of their element type and hand the same
 * `ReadContext` down, so a refusal deep inside a list still knows its source and options. Refusals
 * are thrown by the context's `[[noreturn]]` helpers, so the lines after a check rely on it having
 * held. Reads fill the caller's object in place, which may be left partly filled when one throws.
 * Output has two paths that must agree: `write` appends text directly, while `to_value` builds a
 * tree.
 */
#pragma once
// How each field type reads from a `Value` and writes to compact text and to a `Value`.
//
// A codec is a type with:
//   static std::string_view expecting();                       // the expectation text of refusals
//   static void read(const Value&, const ReadContext&, T& out);
//   static void write(std::string& out, const T&);
//   static Value to_value(const T&);
// `Codec<T>` picks the codec of a type; fields may name another one (`UsizeCodec`).

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "mg_proto/json/context.hpp"
#include "mg_proto/json/value.hpp"
#include "mg_proto/json/write.hpp"

namespace mg_proto::json {

// Left undefined, so a type without a codec stops the build instead of getting some general
// conversion. Specialisations chosen by concept, such as `JsonEnum` here and `JsonRecord` for
// records, must not both match one type, or the choice is ambiguous.
template <class T, class Enable = void>
struct Codec; // specialised below and by records, enumerations and unions

// ---- scalars ----

template <>
struct Codec<bool> {
    static std::string_view expecting() { return "a boolean"; }
    static void read(const Value& v, const ReadContext& ctx, bool& out) {
        // `invalid_type` throws, so `as_bool` is reached only for a boolean; the other scalar
        // codecs are built the same way.
        if (!v.is_bool()) ctx.invalid_type(v, expecting());
        out = v.as_bool();
    }
    static void write(std::string& out, bool b) { out.append(b ? "true" : "false"); }
    static Value to_value(bool b) { return Value(b); }
};

template <>
struct Codec<std::string> {
    static std::string_view expecting() { return "a string"; }
    static void read(const Value& v, const ReadContext& ctx, std::string& out) {
        if (!v.is_string()) ctx.invalid_type(v, expecting());
        out = v.as_string();
    }
    static void write(std::string& out, const std::string& s) { write_string(out, s); }
    static Value to_value(const std::string& s) { return Value(s); }
};

template <>
struct Codec<double> {
    static std::string_view expecting() { return "f64"; }
    static void read(const Value& v, const ReadContext& ctx, double& out) {
        if (!v.is_number()) ctx.invalid_type(v, expecting());
        out = v.to_double();
    }
    static void write(std::string& out, double d) { write_double(out, d); }
    static Value to_value(double d) { return Value(d); }
};

// Integers read only from JSON integers within the width of the field.
template <class I, class Name>
struct IntegerCodec {
    // `Name` affects nothing but the refusal text: 300 read into a `std::uint8_t` gives "invalid
    // value: integer `300`, expected u8".
    static std::string_view expecting() { return Name::value; }
    static void read(const Value& v, const ReadContext& ctx, I& out) {
        switch (v.kind()) {
        case Kind::UInt:
            // The limit is widened to 64 bits so that both sides compare as unsigned. For
            // `std::int8_t` it is 127, so 128 is refused before the cast could wrap it; for
            // `std::uint64_t` the test can never be true.
            if (v.as_uint() > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) ctx.invalid_value(v, expecting());
            out = static_cast<I>(v.as_uint());
            return;
        case Kind::Int:
            // Non-negative numbers are expected under `Kind::UInt`: here an unsigned field refuses
            // the whole kind, and a signed one tests only the lower bound.
            if constexpr (std::is_unsigned_v<I>) {
                ctx.invalid_value(v, expecting());
            } else {
                // For `std::int8_t` the bound is -128, so -129 is refused and -128 passes.
                if (v.as_int() < static_cast<std::int64_t>(std::numeric_limits<I>::min())) ctx.invalid_value(v, expecting());
                out = static_cast<I>(v.as_int());
            }
            return;
        // A floating-point value lands here even when it is whole, because nothing is rounded or
        // converted to fit an integer field.
        default: ctx.invalid_type(v, expecting());
        }
    }
    static void write(std::string& out, I i) {
        if constexpr (std::is_unsigned_v<I>)
            write_uint(out, i);
        else
            write_int(out, i);
    }
    static Value to_value(I i) { return Value(i); }
};

namespace names {
// Each text is wrapped in a type so that it can be a template argument. This also lets `u64` and
// `usize` give two codecs for the same C++ type.
struct u8 { static constexpr std::string_view value = "u8"; };
struct u16 { static constexpr std::string_view value = "u16"; };
struct u32 { static constexpr std::string_view value = "u32"; };
struct u64 { static constexpr std::string_view value = "u64"; };
struct usize { static constexpr std::string_view value = "usize"; };
struct i8 { static constexpr std::string_view value = "i8"; };
struct i16 { static constexpr std::string_view value = "i16"; };
struct i32 { static constexpr std::string_view value = "i32"; };
struct i64 { static constexpr std::string_view value = "i64"; };
} // namespace names

// These match exact types only: `char`, for instance, is distinct from both 8-bit types and gets
// no codec from this list.
template <> struct Codec<std::uint8_t> : IntegerCodec<std::uint8_t, names::u8> {};
template <> struct Codec<std::uint16_t> : IntegerCodec<std::uint16_t, names::u16> {};
template <> struct Codec<std::uint32_t> : IntegerCodec<std::uint32_t, names::u32> {};
template <> struct Codec<std::uint64_t> : IntegerCodec<std::uint64_t, names::u64> {};
template <> struct Codec<std::int8_t> : IntegerCodec<std::int8_t, names::i8> {};
template <> struct Codec<std::int16_t> : IntegerCodec<std::int16_t, names::i16> {};
template <> struct Codec<std::int32_t> : IntegerCodec<std::int32_t, names::i32> {};
template <> struct Codec<std::int64_t> : IntegerCodec<std::int64_t, names::i64> {};
// A count or index that the wire names "usize".
using UsizeCodec = IntegerCodec<std::uint64_t, names::usize>;

// A free JSON value: never refused, written back as it was read.
template <>
struct Codec<Value> {
    static std::string_view expecting() { return "any valid JSON value"; }
    static void read(const Value& v, const ReadContext&, Value& out) { out = v; }
    static void write(std::string& out, const Value& v) { write_value(out, v); }
    static Value to_value(const Value& v) { return v; }
};

// Reads null as the type's default value, for keys that some writers fill with null.
template <class T>
struct NullAsDefaultCodec {
    static std::string_view expecting() { return Codec<T>::expecting(); }
    static void read(const Value& v, const ReadContext& ctx, T& out) {
        // Null is caught before the inner codec, which might refuse it: for a vector field, null
        // becomes an empty vector. An absent key is not handled here but by the field's presence
        // class.
        if (v.is_null())
            out = T{};
        else
            Codec<T>::read(v, ctx, out);
    }
    // A null that was read is not restored: the empty vector it became is written as `[]`.
    static void write(std::string& out, const T& t) { Codec<T>::write(out, t); }
    static Value to_value(const T& t) { return Codec<T>::to_value(t); }
};

// ---- containers ----

template <class T>
struct Codec<std::optional<T>> {
    static std::string_view expecting() { return Codec<T>::expecting(); }
    static void read(const Value& v, const ReadContext& ctx, std::optional<T>& out) {
        // Tested before the inner codec runs, so null gives none even for an inner type that would
        // accept it, such as `Value`.
        if (v.is_null()) {
            out.reset();
            return;
        }
        // `emplace` starts from a fresh value, so nothing of an earlier one survives in fields the
        // inner read leaves alone.
        Codec<T>::read(v, ctx, out.emplace());
    }
    // None still has to produce a value, since the key may already be out; leaving out the whole
    // member is the record writer's job, under `Presence::Omitted`.
    static void write(std::string& out, const std::optional<T>& o) {
        if (o)
            Codec<T>::write(out, *o);
        else
            out.append("null");
    }
    static Value to_value(const std::optional<T>& o) { return o ? Codec<T>::to_value(*o) : Value(); }
};

template <class T>
struct Codec<std::vector<T>> {
    static std::string_view expecting() { return "a sequence"; }
    static void read(const Value& v, const ReadContext& ctx, std::vector<T>& out) {
        if (!v.is_array()) ctx.invalid_type(v, expecting());
        const auto& a = v.as_array();
        // Replaces earlier contents rather than adding to them.
        out.clear();
        out.reserve(a.size());
        for (const auto& e : a) Codec<T>::read(e, ctx, out.emplace_back());
    }
    static void write(std::string& out, const std::vector<T>& items) {
        out.push_back('[');
        bool first = true;
        for (const auto& e : items) {
            if (!first) out.push_back(',');
            first = false;
            Codec<T>::write(out, e);
        }
        out.push_back(']');
    }
    static Value to_value(const std::vector<T>& items) {
        Array a;
        a.reserve(items.size());
        for (const auto& e : items) a.push_back(Codec<T>::to_value(e));
        return Value(std::move(a));
    }
};

// A map from text: names in ascending byte order; a repeated name keeps its later value.
template <class T>
struct Codec<std::map<std::string, T>> {
    static std::string_view expecting() { return "a map"; }
    static void read(const Value& v, const ReadContext& ctx, std::map<std::string, T>& out) {
        if (!v.is_object()) ctx.invalid_type(v, expecting());
        out.clear();
        for (const auto& m : v.as_object()) {
            // A fresh item for each member means a repeated name replaces the earlier value whole,
            // without merging. The earlier one is still read, so with integer items
            // `{"a":"x","a":2}` is refused although 2 would have won.
            T item{};
            Codec<T>::read(m.value, ctx, item);
            out.insert_or_assign(m.key, std::move(item));
        }
    }
    static void write(std::string& out, const std::map<std::string, T>& items) {
        out.push_back('{');
        bool first = true;
        for (const auto& [k, e] : items) {
            if (!first) out.push_back(',');
            first = false;
            write_string(out, k);
            out.push_back(':');
            Codec<T>::write(out, e);
        }
        out.push_back('}');
    }
    static Value to_value(const std::map<std::string, T>& items) {
        Object o;
        o.reserve(items.size());
        for (const auto& [k, e] : items) o.emplace_back(k, Codec<T>::to_value(e));
        return Value(std::move(o));
    }
};

// ---- plain enumerations ----

// Specialise with `static constexpr std::array<std::string_view, N> names`, one text per
// enumerator in order (the enumerators are 0 .. N-1). `MG_JSON_ENUM` does it.
template <class E>
struct EnumTraits;

// An enumeration without declared names fails this concept and so has no codec. The names must
// therefore be declared before the codec is first used for the type.
template <class E>
concept JsonEnum = std::is_enum_v<E> && requires { EnumTraits<E>::names; };

// The index is not range-checked, so `e` must be one of the declared enumerators. The view
// returned points at static names and does not expire.
template <JsonEnum E>
std::string_view enum_text(E e) {
    return EnumTraits<E>::names[static_cast<std::size_t>(e)];
}

// Matches exact bytes, case included. If two enumerators shared a text, the first would be
// returned for both.
template <JsonEnum E>
std::optional<E> enum_from_text(std::string_view s) {
    const auto& names = EnumTraits<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == s) return static_cast<E>(i);
    return std::nullopt;
}

template <JsonEnum E>
struct Codec<E> {
    static std::string_view expecting() { return "string or map"; }
    static void read(const Value& v, const ReadContext& ctx, E& out) {
        const auto& names = EnumTraits<E>::names;
        switch (v.kind()) {
        case Kind::String: {
            auto e = enum_from_text<E>(v.as_string());
            if (!e) ctx.unknown_variant(v, Anchor::End, v.as_string(), names);
            out = *e;
            return;
        }
        case Kind::Object: {
            // {"name": null} names the value too; buffered content also takes {"name": {}}.
            const auto& o = v.as_object();
            // Both `{}` and a map with two members stop here, before any key is looked at.
            if (o.size() != 1) {
                if (ctx.source == Source::Text) ctx.fail(v, Anchor::End, "expected value");
                ctx.invalid_value(v, "map with a single key");
            }
            auto e = enum_from_text<E>(o[0].key);
            // The key is judged before its value, so `{"nope": 5}` is refused for the unknown name
            // and not for the 5. Passing the member's value with `KeyEnd` places the refusal just
            // after the key.
            if (!e) ctx.unknown_variant(o[0].value, Anchor::KeyEnd, o[0].key, names);
            const Value& unit = o[0].value;
            bool empty_map = unit.is_object() && unit.as_object().empty();
            // With a known name, `{"name": {}}` passes only for `Source::Content`; from the other
            // sources it gives "invalid type: map, expected unit". `{"name": {"x": 1}}` is refused
            // from every source.
            if (!unit.is_null() && !(empty_map && ctx.source == Source::Content)) ctx.invalid_type(unit, "unit");
            out = *e;
            return;
        }
        default:
            // Never a number: a plain value is only ever named by its text.
            if (ctx.source == Source::Text) ctx.fail(v, Anchor::Peek, "expected value");
            ctx.invalid_type(v, expecting());
        }
    }
    // Only the plain string is ever written, so a name read in the map form comes back out as a
    // string.
    static void write(std::string& out, E e) { write_string(out, enum_text(e)); }
    static Value to_value(E e) { return Value(enum_text(e)); }
};

} // namespace mg_proto::json

// Declares the wire texts of an enumeration, in enumerator order. Use at global scope.
#define MG_JSON_ENUM(Type, ...)                                                                                        \
    template <>                                                                                                        \
    struct mg_proto::json::EnumTraits<Type> {                                                                          \
        static constexpr auto names = std::to_array<std::string_view>({__VA_ARGS__});                                 \
    }
