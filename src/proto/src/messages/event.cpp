/*
 * Reads and writes events as a name plus a data payload, the variant's alternative being chosen by
 * name. Reading accepts an object or a two-element array, settles the alternative's index first
 * and then fills that alternative in place. The value `kinds`, one past the last index, stands for
 * "no name" throughout. Names and alternatives are tied by position, so event_names must follow
 * the order of the Event variant.
 */
#include "mg_proto/messages/event.hpp"

#include <span>
#include <utility>

namespace mg_proto::messages {
namespace {

constexpr std::size_t kinds = std::variant_size_v<Event>;

// Such an alternative names, through a pointer to member, the one member that forms its whole
// data. The others are read and written as records themselves.
template <class Alt>
concept CarriesRecord = requires { Alt::payload; };

std::size_t index_of_name(std::string_view name) {
    for (std::size_t i = 0; i < kinds; ++i)
        if (event_names[i] == name) return i;
    return kinds;
}

std::size_t known_name(const json::Value& at, json::Anchor anchor, const std::string& name, const json::ReadContext& ctx) {
    std::size_t i = index_of_name(name);
    // unknown_variant has to throw, since callers use the result as a variant index and `kinds`
    // would be out of range.
    if (i == kinds) ctx.unknown_variant(at, anchor, name, std::span<const std::string_view>(event_names));
    return i;
}

// "name": a wire name, or an object of one wire name whose value is null or {}.
std::size_t read_name(const json::Value& v, const json::ReadContext& ctx) {
    if (v.is_string()) return known_name(v, json::Anchor::End, v.as_string(), ctx);
    if (v.is_object()) {
        const auto& o = v.as_object();
        // The size check comes before o[0] is touched, so an empty object is refused rather than
        // indexed.
        if (o.size() != 1) ctx.invalid_value(v, "map with a single key");
        std::size_t i = known_name(o[0].value, json::Anchor::KeyEnd, o[0].key, ctx);
        const auto& unit = o[0].value;
        // For a known name N, {"N":null} and {"N":{}} both pass, while {"N":[]} and {"N":1} are
        // refused.
        if (!unit.is_null() && !(unit.is_object() && unit.as_object().empty())) ctx.invalid_type(unit, "unit");
        return i;
    }
    ctx.invalid_type(v, "string or map");
}

// The first element of the array form: a wire name or an index.
std::size_t read_identifier(const json::Value& v, const json::ReadContext& ctx) {
    if (v.is_string()) return known_name(v, json::Anchor::End, v.as_string(), ctx);
    if (v.kind() == json::Kind::UInt) {
        // The bound is checked on the 64-bit value before it is narrowed to an index; the highest
        // accepted index is kinds - 1.
        if (v.as_uint() >= kinds) ctx.invalid_value(v, "variant index 0 <= i < " + std::to_string(kinds));
        return static_cast<std::size_t>(v.as_uint());
    }
    ctx.invalid_type(v, "variant identifier");
}

template <std::size_t I>
void read_payload_at(const json::Value& data, const json::ReadContext& ctx, Event& out) {
    using Alt = std::variant_alternative_t<I, Event>;
    // The alternative is replaced before its data is read, so a refusal partway leaves `out`
    // holding a partly filled event.
    auto& alt = out.template emplace<I>();
    if constexpr (CarriesRecord<Alt>) {
        using M = std::remove_cvref_t<decltype(alt.*Alt::payload)>;
        json::Codec<M>::read(data, ctx, alt.*Alt::payload);
    } else {
        json::RecordCodec<Alt>::read(data, ctx, alt);
    }
}

void read_payload(std::size_t i, const json::Value& data, const json::ReadContext& ctx, Event& out) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (void)((i == I ? (read_payload_at<I>(data, ctx, out), true) : false) || ...);
    }(std::make_index_sequence<kinds>{});
}

} // namespace

void read_event(const json::Value& v, const json::ReadContext& ctx, Event& out) {
    constexpr std::string_view expecting = "adjacently tagged enum Event";
    if (v.is_object()) {
        // Both markers also detect duplicates: index differs from `kinds` once a name was read,
        // and data is non-null once "data" was seen.
        std::size_t index = kinds;
        const json::Value* data = nullptr;
        for (const auto& m : v.as_object()) {
            if (m.key == "name") {
                if (index != kinds) ctx.duplicate_field(m.value, m.key);
                index = read_name(m.value, ctx);
            } else if (m.key == "data") {
                if (data) ctx.duplicate_field(m.value, m.key);
                // Only the address is kept, because "data" may precede "name" and its type is
                // unknown until the name is read. Keys other than these two are ignored.
                data = &m.value;
            }
        }
        // A missing name is reported ahead of missing data when both are absent.
        if (index == kinds) ctx.missing_field(v, "name");
        if (!data) ctx.missing_field(v, "data");
        read_payload(index, *data, ctx.content_of(v), out);
    } else if (v.is_array()) {
        const auto& a = v.as_array();
        // The length is settled before either element is read, so a wrong count is refused even if
        // the name is unknown too.
        if (a.size() < 2) ctx.invalid_length(v, a.size(), expecting);
        if (a.size() > 2) ctx.invalid_length(v, a.size(), "2 elements in sequence");
        std::size_t index = read_identifier(a[0], ctx);
        read_payload(index, a[1], ctx.content_of(v), out);
    } else {
        ctx.invalid_type(v, expecting);
    }
}

void append_event(std::string& out, const Event& e) {
    out.append("{\"name\":");
    json::write_string(out, event_name(e));
    out.append(",\"data\":");
    std::visit(
        [&](const auto& alt) {
            using Alt = std::remove_cvref_t<decltype(alt)>;
            // The same test as in read_payload_at, so the written data has the shape the reader
            // expects.
            if constexpr (CarriesRecord<Alt>)
                json::append_text(out, alt.*Alt::payload);
            else
                json::RecordCodec<Alt>::write(out, alt);
        },
        e);
    out.push_back('}');
}

json::Value event_value(const Event& e) {
    json::Object o;
    o.emplace_back("name", json::Value(event_name(e)));
    o.emplace_back("data", std::visit(
                               [](const auto& alt) {
                                   using Alt = std::remove_cvref_t<decltype(alt)>;
                                   if constexpr (CarriesRecord<Alt>)
                                       return json::to_value(alt.*Alt::payload);
                                   else
                                       return json::RecordCodec<Alt>::to_value(alt);
                               },
                               e));
    return json::Value(std::move(o));
}

} // namespace mg_proto::messages
