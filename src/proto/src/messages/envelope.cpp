/*
 * Turns request text into an id plus a request, and back into text or a JSON value. Reading parses
 * the whole text first, takes "id" from the top-level members, then lets read_request_members pick
 * the request out of the same member list. Parse and read refusals leave as EnvelopeError, which
 * adds a class and, where parameters were at fault, the kind, field and secrecy.
 */
#include "mg_proto/messages/envelope.hpp"

#include "mg_proto/messages/request.hpp"

namespace mg_proto::messages {

namespace {

// The class comes from the start of the message alone, so rewording one of these prefixes where
// messages are built silently turns its refusals into Other.
RefusalClass classify(std::string_view message) {
    struct Prefix {
        std::string_view text;
        RefusalClass refusal;
    };
    static constexpr Prefix prefixes[] = {
        {"missing field", RefusalClass::MissingField},   {"duplicate field", RefusalClass::DuplicateField},
        {"invalid type", RefusalClass::InvalidType},     {"invalid value", RefusalClass::InvalidValue},
        {"invalid length", RefusalClass::InvalidLength}, {"unknown variant", RefusalClass::UnknownVariant},
    };
    for (const auto& p : prefixes)
        if (message.starts_with(p.text)) return p.refusal;
    return RefusalClass::Other;
}

// Keeps the given message and borrows just the position, and that only when both line and column
// are known.
json::Error with_position(const std::string& message, const json::Error& located) {
    if (located.line() && located.column()) return json::Error(message, *located.line(), *located.column());
    return json::Error(message);
}

} // namespace

std::string_view refusal_class_text(RefusalClass c) {
    switch (c) {
    case RefusalClass::Syntax: return "syntax error";
    case RefusalClass::MissingField: return "missing field";
    case RefusalClass::DuplicateField: return "duplicate field";
    case RefusalClass::InvalidType: return "invalid type";
    case RefusalClass::InvalidValue: return "invalid value";
    case RefusalClass::InvalidLength: return "invalid length";
    case RefusalClass::UnknownVariant: return "unknown variant";
    case RefusalClass::Other: break;
    }
    return "refused";
}

EnvelopeError::EnvelopeError(const json::Error& e, RefusalClass refusal, std::optional<RequestKind> kind,
                             std::string field, bool secret)
    : json::Error(e), class_(refusal), kind_(kind), field_(std::move(field)), secret_(secret) {}

std::string EnvelopeError::log_text() const {
    // The full message is used unless the parameters are secret and the kind is known. Otherwise
    // the text is assembled from kind, field, class and position, leaving out the message, which
    // may quote a value.
    if (!secret_ || !kind_) return what();
    std::string text = "refused parameters of " + std::string(wire_name(*kind_));
    if (!field_.empty()) text += ", field `" + field_ + "`";
    text += ": ";
    text += refusal_class_text(class_);
    if (line() && column()) text += " at line " + std::to_string(*line()) + " column " + std::to_string(*column());
    return text;
}

RequestEnvelope read_envelope(std::string_view text) {
    json::Value v;
    try {
        v = json::parse(text);
    } catch (const json::Error& e) {
        throw EnvelopeError(e, RefusalClass::Syntax, std::nullopt, {}, false);
    }
    RequestEnvelope out;
    try {
        json::ReadContext ctx{json::Source::Text, {}};
        // The reader relies on the ctx refusal calls throwing: as_object() below is reached only
        // for an object.
        if (!v.is_object()) ctx.invalid_type(v, "struct RequestEnvelope");
        const auto& members = v.as_object();
        bool seen_id = false;
        for (const auto& m : members) {
            // Other keys are passed over here, so an unknown member is not refused by this loop.
            if (m.key != "id") continue;
            if (seen_id) ctx.duplicate_field(m.value, "id");
            seen_id = true;
            json::Codec<std::uint64_t>::read(m.value, ctx, out.id);
        }
        if (!seen_id) ctx.missing_field(v, "id");
        // The request's members were buffered with the envelope; its refusals point at the
        // envelope's end. "id" is not one of them and is passed over.
        out.request = read_request_members(members, v, ctx.content_of(v));
    } catch (const ParamsReadError& e) {
        // This handler keeps the kind, field and secret flag that the general one below replaces
        // with nullopt, an empty name and false.
        auto located = json::located(text, e);
        throw EnvelopeError(with_position(e.message(), located), classify(e.message()), e.kind(), e.field(), e.secret());
    } catch (const json::ReadError& e) {
        auto located = json::located(text, e);
        throw EnvelopeError(located, classify(e.message()), std::nullopt, {}, false);
    }
    return out;
}

void write_envelope(std::string& out, const RequestEnvelope& envelope) {
    out.append("{\"id\":");
    json::write_uint(out, envelope.id);
    // The id is already written, so the request's members must open with a comma.
    bool first = false;
    write_request_members(out, envelope.request, first);
    out.push_back('}');
}

std::string envelope_to_text(const RequestEnvelope& envelope) {
    std::string out;
    write_envelope(out, envelope);
    return out;
}

json::Value envelope_to_value(const RequestEnvelope& envelope) {
    json::Object o;
    // Room for "id", "method" and an optional "params".
    o.reserve(3);
    o.emplace_back("id", json::Value(envelope.id));
    add_request_members(o, envelope.request);
    return json::Value(std::move(o));
}

} // namespace mg_proto::messages
