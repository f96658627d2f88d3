#pragma once
// What a reader knows about where its value came from, and the refusals it raises.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "mg_proto/json/error.hpp"
#include "mg_proto/json/value.hpp"

namespace mg_proto::json {

// Text: a value parsed from a whole document; Value: an already-parsed value such as a reply's
// result; Content: a value buffered by a parent (a tagged union's fields, request parameters).
// The sources differ in a few forms they accept and in how refusals point at the input.
enum class Source : std::uint8_t { Text, Value, Content };

struct ReadOptions {
    // Unions that declare a fallback variant read an unknown tag as that variant.
    bool fallback_unknown_tags = false;
    // Fields declared `lax` need their key in the object form, like required ones.
    bool strict_keys = false;
    // Unions that declare a text of their own for an unknown tag (`UnknownTagText`) refuse one
    // with that text and the tag, as the app's readers word it.
    bool own_unknown_tag_texts = false;
};

struct ReadContext {
    Source source = Source::Value;
    ReadOptions options{};
    // Content buffered from text points every refusal at the value that held it.
    std::uint32_t pinned = 0;

    // The context for content buffered out of `holder`.
    ReadContext content_of(const Value& holder) const {
        ReadContext c = *this;
        c.source = Source::Content;
        if (pinned == 0 && source == Source::Text) c.pinned = holder.ordinal();
        return c;
    }

    [[noreturn]] void fail(const Value& at, Anchor anchor, std::string message) const {
        if (pinned) throw ReadError(std::move(message), pinned, Anchor::End);
        throw ReadError(std::move(message), at.ordinal(), anchor);
    }

    [[noreturn]] void invalid_type(const Value& v, std::string_view expected) const {
        auto anchor = (v.is_array() || v.is_object()) ? Anchor::Begin : Anchor::End;
        fail(v, anchor, "invalid type: " + describe(v) + ", expected " + std::string(expected));
    }
    [[noreturn]] void invalid_value(const Value& v, std::string_view expected) const {
        fail(v, Anchor::End, "invalid value: " + describe(v) + ", expected " + std::string(expected));
    }
    [[noreturn]] void invalid_length(const Value& holder, std::size_t n, std::string_view expected) const {
        fail(holder, Anchor::End, "invalid length " + std::to_string(n) + ", expected " + std::string(expected));
    }
    [[noreturn]] void missing_field(const Value& object, std::string_view key) const {
        fail(object, Anchor::End, "missing field `" + std::string(key) + "`");
    }
    // `value` is the value of the repeated member; the refusal points just after its key.
    [[noreturn]] void duplicate_field(const Value& value, std::string_view key) const {
        fail(value, Anchor::KeyEnd, "duplicate field `" + std::string(key) + "`");
    }
    [[noreturn]] void unknown_variant(const Value& at, Anchor anchor, std::string_view text,
                                      std::span<const std::string_view> names) const {
        fail(at, anchor, "unknown variant `" + std::string(text) + "`, expected " + expected_names(names));
    }
};

} // namespace mg_proto::json
