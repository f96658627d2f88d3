/*
 * Converts between JSONValue and the shared json::Value, and gives JSONValue its lookups, equality
 * and hash. Text passes through the shared form both ways: parse builds a json::Value and
 * fromProto copies it into a tree, while text runs toProto and prints the result. Lookups answer a
 * wrong kind, an unknown key or an index out of range with a static empty or null value, so they
 * can be chained without checks. Equality and hash have to change together, since equal values
 * must hash alike.
 */
#include "MGKit/Protocol/JsonValue.hpp"

#include <cmath>
#include <functional>

#include <QString>

namespace mgkit {

namespace json = mg_proto::json;

json::ReadOptions readOptions() {
    json::ReadOptions o;
    o.fallback_unknown_tags = true;
    o.own_unknown_tag_texts = true;
    return o;
}

namespace {

// The subscript operators return references, so a miss needs a null that outlives the call.
const JSONValue& nullValue() {
    static const JSONValue v;
    return v;
}

// Text compared as canonically equivalent Unicode.
std::string canonical(const std::string& s) {
    // ASCII text is already in composed form, so it skips the two conversions through QString.
    // Otherwise "e" followed by U+0301 and the single U+00E9 both come out as U+00E9.
    bool ascii = true;
    for (unsigned char c : s)
        if (c >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) return s;
    return QString::fromStdString(s).normalized(QString::NormalizationForm_C).toStdString();
}

} // namespace

std::optional<std::string> JSONValue::string() const {
    if (auto* s = std::get_if<std::string>(&v_)) return *s;
    return std::nullopt;
}

std::optional<bool> JSONValue::boolean() const {
    if (auto* b = std::get_if<bool>(&v_)) return *b;
    return std::nullopt;
}

std::optional<double> JSONValue::numberValue() const {
    if (auto* d = std::get_if<double>(&v_)) return *d;
    return std::nullopt;
}

// The reference points into shared storage and stays valid while this value or a copy of it still
// holds the array. Other kinds give the static empty one.
const JSONValue::Array& JSONValue::array() const {
    static const Array empty;
    if (auto* a = std::get_if<std::shared_ptr<const Array>>(&v_)) return **a;
    return empty;
}

const JSONValue::Object& JSONValue::object() const {
    static const Object empty;
    if (auto* o = std::get_if<std::shared_ptr<const Object>>(&v_)) return **o;
    return empty;
}

const JSONValue& JSONValue::operator[](std::string_view key) const {
    const auto& o = object();
    // The map's default comparator takes std::string, so the view is copied for the search.
    auto it = o.find(std::string(key));
    return it == o.end() ? nullValue() : it->second;
}

const JSONValue& JSONValue::operator[](std::int64_t index) const {
    const auto& a = array();
    // Negative indexes do not count from the end: -1 gives null, and so does an index equal to the
    // size.
    if (index < 0 || static_cast<std::size_t>(index) >= a.size()) return nullValue();
    return a[static_cast<std::size_t>(index)];
}

JSONValue JSONValue::parse(std::string_view text) { return fromProto(json::parse(text)); }

std::string JSONValue::text() const { return json::to_text(toProto()); }

json::Value JSONValue::toProto() const {
    switch (kind()) {
    case Case::Null: return json::Value();
    case Case::Bool: return json::Value(std::get<bool>(v_));
    case Case::Number: {
        double d = std::get<double>(v_);
        // Arrays and objects convert by recursion, so one NaN at any depth fails the whole
        // conversion, and with it text and decode.
        if (!std::isfinite(d)) throw json::Error("a JSON number must be finite");
        // Integral numbers go out in integer form: the host reads ids and integer parameters so.
        constexpr double limit = 9223372036854775808.0; // 2^63
        // The limit keeps both casts in range, as casting a double that the integer type cannot
        // hold is undefined. 3.0 goes out as unsigned 3, -3.0 as signed -3, -0.0 as unsigned 0,
        // and 2.5 and 1e19 stay doubles.
        if (d == std::trunc(d) && std::fabs(d) < limit) {
            if (d < 0) return json::Value(static_cast<std::int64_t>(d));
            return json::Value(static_cast<std::uint64_t>(d));
        }
        return json::Value(d);
    }
    case Case::String: return json::Value(std::get<std::string>(v_));
    case Case::Array: {
        json::Array out;
        out.reserve(array().size());
        for (const auto& e : array()) out.push_back(e.toProto());
        return json::Value(std::move(out));
    }
    case Case::Object: {
        json::Object out;
        out.reserve(object().size());
        // Members leave in the map's key order, whatever order they were read in.
        for (const auto& [k, e] : object()) out.emplace_back(k, e.toProto());
        return json::Value(std::move(out));
    }
    }
    return json::Value();
}

JSONValue JSONValue::fromProto(const json::Value& v) {
    switch (v.kind()) {
    case json::Kind::Null: return JSONValue();
    case json::Kind::Bool: return JSONValue(v.as_bool());
    case json::Kind::Int:
    case json::Kind::UInt:
    // The integer kind is not remembered; toProto picks it again from the value. 9007199254740993
    // (2^53 + 1) becomes 9007199254740992 here.
    case json::Kind::Double: return number(v.to_double());
    case json::Kind::String: return JSONValue(v.as_string());
    case json::Kind::Array: {
        Array out;
        out.reserve(v.as_array().size());
        for (const auto& e : v.as_array()) out.push_back(fromProto(e));
        return JSONValue(std::move(out));
    }
    case json::Kind::Object: {
        Object out;
        // Keys are unique: the first of a repeated key wins, as lookups in the shared value do.
        for (const auto& m : v.as_object()) out.emplace(m.key, fromProto(m.value));
        return object(std::move(out));
    }
    }
    return JSONValue();
}

// The kind test comes first, so the optionals dereferenced below hold a value. Arrays and objects
// compare by content, not by pointer, and their elements come back to this operator. Object keys
// compare byte by byte, unlike string values. NaN is not equal to itself.
bool operator==(const JSONValue& a, const JSONValue& b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
    case JSONValue::Case::Null: return true;
    case JSONValue::Case::Bool: return *a.boolean() == *b.boolean();
    case JSONValue::Case::Number: return *a.numberValue() == *b.numberValue();
    case JSONValue::Case::String: return canonical(*a.string()) == canonical(*b.string());
    case JSONValue::Case::Array: return a.array() == b.array();
    case JSONValue::Case::Object: return a.object() == b.object();
    }
    return false;
}

std::size_t JSONValue::hash() const noexcept {
    auto mix = [](std::size_t seed, std::size_t h) { return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2)); };
    // Starting from the kind sets apart values with nothing else to mix in, such as null and an
    // empty array.
    std::size_t h = std::hash<int>{}(static_cast<int>(kind()));
    switch (kind()) {
    case Case::Null: break;
    case Case::Bool: h = mix(h, std::hash<bool>{}(std::get<bool>(v_))); break;
    case Case::Number: {
        double d = std::get<double>(v_);
        if (d == 0) d = 0; // -0 hashes as 0
        h = mix(h, std::hash<double>{}(d));
        break;
    }
    // Hashes the same canonical text that equality compares; raw bytes would give equal strings
    // different hashes.
    case Case::String: h = mix(h, std::hash<std::string>{}(canonical(std::get<std::string>(v_)))); break;
    case Case::Array:
        // The running hash is the seed of the next step, so element order counts: [1,2] and [2,1]
        // normally differ.
        for (const auto& e : array()) h = mix(h, e.hash());
        break;
    case Case::Object: {
        // Order-independent: a sum of the members' hashes.
        std::size_t sum = 0;
        // Mixing ties a key to its own value before the sum, so swapping the values of two keys
        // normally changes the result. Keys are hashed as raw bytes, as the map compares them.
        for (const auto& [k, e] : object()) sum += mix(std::hash<std::string>{}(k), e.hash());
        h = mix(h, sum);
        break;
    }
    }
    return h;
}

} // namespace mgkit
