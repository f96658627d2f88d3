/*
 * Holds a request as a kind plus an untyped pointer to that kind's parameter record, and reads and
 * writes it as "method" and "params". A table built from the kind list supplies the typed copy,
 * destroy, compare, read and write functions, and the kind is the index into it. The pointer must
 * therefore always match the kind, and a null pointer means there is no record. Readers settle the
 * kind first, whatever the member order, then read the parameters with that kind's function.
 * Parameter refusals carry the kind and field upward as ParamsReadError.
 */
#include "mg_proto/messages/request.hpp"

#include <memory>
#include <stdexcept>
#include <type_traits>

namespace mg_proto::messages {

// Lets the free functions here reach a Request's private parts. adopt takes ownership of params,
// which must be null or a record created by `new` of the type registered for kind; params() merely
// lends the pointer.
struct RequestAccess {
    static Request adopt(RequestKind kind, void* params) {
        Request r;
        r.kind_ = kind;
        r.params_ = params;
        return r;
    }
    static const void* params(const Request& r) { return r.params_; }
};

namespace {

using json::Anchor;
using json::Kind;
using json::ReadContext;
using json::ReadError;
using json::Value;

constexpr std::string_view adjacently_tagged = "adjacently tagged enum Request";

std::string struct_variant(RequestKind k) { return "struct variant Request::" + std::string(member_name(k)); }
std::string unit_variant(RequestKind k) { return "unit variant Request::" + std::string(member_name(k)); }

// Reads a parameter object field by field, as RecordCodec::read_object does, noting the field
// being read so that a refusal names it.
template <class R>
void read_record(RequestKind kind, const Value& v, const ReadContext& ctx, R& out) {
    using RC = json::RecordCodec<R>;
    // The refusal is raised and caught on the spot so that it can be given the kind. Its field
    // stays empty because no member was being read.
    if (!v.is_object()) {
        try {
            ctx.invalid_type(v, struct_variant(kind));
        } catch (const ReadError& e) {
            throw ParamsReadError(e, kind, {}, has_secret_params(kind));
        }
    }
    std::string_view field;
    try {
        std::array<bool, RC::N> seen{};
        for (const auto& m : v.as_object()) {
            std::size_t i = RC::index_of(m.key);
            // index_of returns N for a key the record does not have, and such members are skipped.
            if (i == RC::N) continue;
            // Set before the duplicate check and the read, so that either refusal names this
            // field.
            field = RC::keys()[i];
            if (seen[i]) ctx.duplicate_field(m.value, m.key);
            seen[i] = true;
            RC::read_field(i, m.value, ctx, out);
        }
        // Runs after all members are read, so a bad value in a present field is reported before a
        // missing one. The codec decides in absent() what an unseen field means, and a refusal
        // there names that field.
        for (std::size_t i = 0; i < RC::N; ++i) {
            if (seen[i]) continue;
            field = RC::keys()[i];
            RC::absent(i, v, ctx, out, false);
        }
    } catch (ParamsReadError& e) {
        // A nested request's refusal keeps its own kind and field.
        if (has_secret_params(kind)) e.mark_secret();
        // Rethrows the same object, which was caught by non-const reference, so the secret mark
        // set on it is kept. An outer secret request thus hides the details of a nested one.
        throw;
    } catch (const ReadError& e) {
        throw ParamsReadError(e, kind, std::string(field), has_secret_params(kind));
    }
}

// What a request needs of its parameter record, per kind.
struct KindOps {
    // Each void pointer must point to the record type of the kind whose entry is used, as the
    // functions cast it back unchecked.
    void* (*copy)(const void*) = nullptr;
    void (*destroy)(void*) = nullptr;
    bool (*equal)(const void*, const void*) = nullptr;
    void* (*read)(RequestKind, const Value&, const ReadContext&) = nullptr;
    void (*write)(std::string&, const void*) = nullptr;
    Value (*to_value)(const void*) = nullptr;
};

template <class P>
constexpr KindOps ops_for() {
    if constexpr (std::is_same_v<P, requests::NoParams>) {
        // All functions stay null for a kind without parameters, so callers must first check for a
        // record, or has_params when reading.
        return KindOps{};
    } else {
        return KindOps{
            [](const void* p) -> void* { return new P(*static_cast<const P*>(p)); },
            [](void* p) { delete static_cast<P*>(p); },
            [](const void* a, const void* b) { return *static_cast<const P*>(a) == *static_cast<const P*>(b); },
            [](RequestKind k, const Value& v, const ReadContext& ctx) -> void* {
                // Owned until fully read: if read_record throws, the record is freed, and
                // release() runs only on success.
                auto p = std::make_unique<P>();
                read_record(k, v, ctx, *p);
                return p.release();
            },
            [](std::string& out, const void* p) { json::RecordCodec<P>::write(out, *static_cast<const P*>(p)); },
            [](const void* p) { return json::RecordCodec<P>::to_value(*static_cast<const P*>(p)); },
        };
    }
}

// One entry per kind in the order of MG_REQUEST_KINDS, indexed by the kind's numeric value. An
// enumerator order that differs would pair kinds with the wrong record type.
constexpr std::array<KindOps, request_kind_count> kind_ops{
#define MG_REQUEST_OPS(Member, wire, Record) ops_for<requests::Record>(),
    MG_REQUEST_KINDS(MG_REQUEST_OPS)
#undef MG_REQUEST_OPS
};

// Adding or removing a kind stops the build until this count is updated.
static_assert(request_kind_count == 173);
// Counts the kinds without parameters: 30 of the 173, leaving 143 with a record. Giving a kind
// parameters, or taking them away, also has to be reflected here.
static_assert([] {
    std::size_t units = 0;
    for (bool p : request_kind_has_params) units += p ? 0 : 1;
    return units;
}() == 30);

const KindOps& ops(RequestKind k) { return kind_ops[static_cast<std::size_t>(k)]; }

RequestKind read_kind_text(const Value& at, Anchor anchor, const std::string& text, const ReadContext& ctx) {
    auto kind = kind_from_wire(text);
    // Must throw, because the empty optional would be dereferenced next.
    if (!kind) ctx.unknown_variant(at, anchor, text, request_wire_names);
    return *kind;
}

// The value of "method": a wire name, or an object whose single member names the kind.
RequestKind read_method(const Value& v, const ReadContext& ctx) {
    switch (v.kind()) {
    case Kind::String: return read_kind_text(v, Anchor::End, v.as_string(), ctx);
    case Kind::Object: {
        const auto& o = v.as_object();
        if (o.size() != 1) ctx.invalid_value(v, "map with a single key");
        RequestKind kind = read_kind_text(o[0].value, Anchor::KeyEnd, o[0].key, ctx);
        const Value& unit = o[0].value;
        bool empty_map = unit.is_object() && unit.as_object().empty();
        // Null and {} are both accepted as the value under the kind's name. The kind is checked
        // first, so an unknown name is reported ahead of a bad value.
        if (!unit.is_null() && !empty_map) ctx.invalid_type(unit, "unit");
        return kind;
    }
    default: ctx.invalid_type(v, "string or map");
    }
}

// The first element of a request's array form: a wire name or an index.
RequestKind read_kind_element(const Value& v, const ReadContext& ctx) {
    if (v.is_string()) return read_kind_text(v, Anchor::End, v.as_string(), ctx);
    if (v.kind() == Kind::UInt) {
        // Checked before the cast, since the kind later indexes tables without a bounds check.
        // With 173 kinds, 172 is accepted and 173 refused.
        if (v.as_uint() >= request_kind_count)
            ctx.invalid_value(v, "variant index 0 <= i < " + std::to_string(request_kind_count));
        return static_cast<RequestKind>(v.as_uint());
    }
    ctx.invalid_type(v, "variant identifier");
}

// Looks at what follows once both members have been found, where either name can only be a repeat.
// Other keys pass, which lets "id" share the object.
void check_rest(std::span<const json::Member> rest, const ReadContext& ctx) {
    for (const auto& m : rest)
        if (m.key == "method" || m.key == "params") ctx.duplicate_field(m.value, m.key);
}

} // namespace

// A linear search by exact match; the position found is the kind's number, so the wire names must
// stand in enumerator order.
std::optional<RequestKind> kind_from_wire(std::string_view method) {
    for (std::size_t i = 0; i < request_kind_count; ++i)
        if (request_wire_names[i] == method) return static_cast<RequestKind>(i);
    return std::nullopt;
}

// ---- Request ----

Request::Request(const Request& other) : kind_(other.kind_) {
    // Copies the record itself, so that no two requests own the same one and each destructor frees
    // its own.
    if (other.params_) params_ = ops(kind_).copy(other.params_);
}

Request& Request::operator=(const Request& other) {
    if (this != &other) {
        // The copy is finished before this object changes, so if it throws, the old request is
        // intact. The move that follows cannot throw.
        Request copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Request& Request::operator=(Request&& other) noexcept {
    if (this != &other) {
        // The old record has to go before kind_ changes, because the old kind selects the right
        // destroy function.
        if (params_) ops(kind_).destroy(params_);
        kind_ = std::exchange(other.kind_, RequestKind::HostInfo);
        // The source gives up its pointer, so its destructor does not free the record a second
        // time.
        params_ = std::exchange(other.params_, nullptr);
    }
    return *this;
}

Request::~Request() {
    if (params_) ops(kind_).destroy(params_);
}

Request Request::unit(RequestKind kind) {
    // Keeps a kind that needs a record from existing with a null one through this factory.
    if (has_params(kind)) throw std::invalid_argument("request kind " + std::string(wire_name(kind)) + " has parameters");
    return RequestAccess::adopt(kind, nullptr);
}

void Request::wrong_kind(RequestKind wanted) const {
    throw std::logic_error("request is " + std::string(method()) + ", not " + std::string(wire_name(wanted)));
}

bool operator==(const Request& a, const Request& b) {
    if (a.kind_ != b.kind_) return false;
    // Two null pointers compare equal, and one null against a record compares unequal; equal() is
    // reached only with two records.
    if (!a.params_ || !b.params_) return a.params_ == b.params_;
    return ops(a.kind_).equal(a.params_, b.params_);
}

// ---- readers ----

Request read_request_params(RequestKind kind, const Value* params, const Value& holder, const ReadContext& ctx) {
    if (!has_params(kind)) {
        // A kind without parameters accepts "params" when it is absent or null. Anything else is
        // refused, {} included.
        if (params && !params->is_null()) {
            try {
                ctx.invalid_type(*params, unit_variant(kind));
            } catch (const ReadError& e) {
                throw ParamsReadError(e, kind, {}, has_secret_params(kind));
            }
        }
        return RequestAccess::adopt(kind, nullptr);
    }
    // Reported against the holder, as there is no parameter value to point at.
    if (!params) ctx.missing_field(holder, "params");
    return RequestAccess::adopt(kind, ops(kind).read(kind, *params, ctx));
}

Request read_request_members(std::span<const json::Member> members, const Value& holder, const ReadContext& ctx) {
    const std::size_t n = members.size();
    std::size_t i = 0;
    while (i < n && members[i].key != "method" && members[i].key != "params") ++i;
    // Neither member was found. The absent "method" is what gets reported, even though "params" is
    // absent too.
    if (i == n) ctx.missing_field(holder, "method");

    if (members[i].key == "method") {
        RequestKind kind = read_method(members[i].value, ctx);
        // Searches for "params" after the method. A second "method" met on the way is refused at
        // once, one after "params" by check_rest.
        for (++i; i < n; ++i) {
            if (members[i].key == "method") ctx.duplicate_field(members[i].value, "method");
            if (members[i].key == "params") break;
        }
        // No "params" at all is fine for a kind without parameters; read_request_params refuses it
        // for the others.
        if (i == n) return read_request_params(kind, nullptr, holder, ctx);
        Request r = read_request_params(kind, &members[i].value, holder, ctx);
        // Runs after the parameters are read, so a refusal inside them is reported before a later
        // duplicate.
        check_rest(members.subspan(i + 1), ctx);
        return r;
    }

    // "params" came first: it is held until "method" names the kind.
    const Value* held = &members[i].value;
    // For params, id, method, the loop passes over id and stops at method; a second "params"
    // before it is refused.
    for (++i; i < n; ++i) {
        if (members[i].key == "params") ctx.duplicate_field(members[i].value, "params");
        if (members[i].key == "method") break;
    }
    if (i == n) ctx.missing_field(holder, "method");
    RequestKind kind = read_method(members[i].value, ctx);
    Request r = read_request_params(kind, held, holder, ctx);
    check_rest(members.subspan(i + 1), ctx);
    return r;
}

// Accepts the object form or an array of kind and parameters. The checks are ordered so that an
// unknown kind is reported before a missing second element, and bad parameters before surplus
// elements.
Request read_nested_request(const Value& v, const ReadContext& ctx) {
    if (v.is_object()) return read_request_members(v.as_object(), v, ctx);
    if (!v.is_array()) ctx.invalid_type(v, adjacently_tagged);
    const auto& a = v.as_array();
    if (a.empty()) ctx.invalid_length(v, 0, adjacently_tagged);
    RequestKind kind = read_kind_element(a[0], ctx);
    if (a.size() == 1) ctx.invalid_length(v, 1, adjacently_tagged);
    Request r = read_request_params(kind, &a[1], v, ctx);
    if (a.size() > 2) ctx.invalid_length(v, a.size(), "2 elements in sequence");
    return r;
}

// ---- writers ----

void write_request_members(std::string& out, const Request& r, bool& first) {
    // The caller's flag says whether a member was already written to the open object, and is
    // cleared so that later members get their comma.
    if (!first) out.push_back(',');
    first = false;
    out.append("\"method\":");
    json::write_string(out, r.method());
    // The "params" key is left out altogether when there is no record, a form the reader accepts
    // for kinds without parameters.
    if (const void* p = RequestAccess::params(r)) {
        out.append(",\"params\":");
        ops(r.kind()).write(out, p);
    }
}

void write_request(std::string& out, const Request& r) {
    out.push_back('{');
    bool first = true;
    write_request_members(out, r, first);
    out.push_back('}');
}

void add_request_members(json::Object& o, const Request& r) {
    o.emplace_back("method", Value(r.method()));
    if (const void* p = RequestAccess::params(r)) o.emplace_back("params", ops(r.kind()).to_value(p));
}

Value request_to_value(const Request& r) {
    json::Object o;
    o.reserve(2);
    add_request_members(o, r);
    return Value(std::move(o));
}

void write_params(std::string& out, const Request& r) {
    // Appends nothing for a request without parameters, so the output may be empty rather than
    // valid JSON.
    if (const void* p = RequestAccess::params(r)) ops(r.kind()).write(out, p);
}

Value params_to_value(const Request& r) {
    if (const void* p = RequestAccess::params(r)) return ops(r.kind()).to_value(p);
    return Value();
}

} // namespace mg_proto::messages

namespace mg_proto::json {

void Codec<messages::Request>::read(const Value& v, const ReadContext& ctx, messages::Request& out) {
    // `out` is assigned only after the nested request was read in full, so a refusal leaves its
    // previous value.
    out = messages::read_nested_request(v, ctx.content_of(v));
}

void Codec<messages::Request>::write(std::string& out, const messages::Request& r) { messages::write_request(out, r); }

Value Codec<messages::Request>::to_value(const messages::Request& r) { return messages::request_to_value(r); }

} // namespace mg_proto::json
