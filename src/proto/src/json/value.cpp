/*
 * Widens numbers to double, looks up object members and compares values by their stored v_; lookup
 * is a linear scan, so the first member with a matching key wins.
 */
#include "mg_proto/json/value.hpp"

namespace mg_proto::json {

double Value::to_double() const {
    switch (kind()) {
    case Kind::Int: return static_cast<double>(as_int());
    case Kind::UInt: return static_cast<double>(as_uint());
    case Kind::Double: return as_double();
    default: throw std::bad_variant_access();
    }
}

const Value* Value::find(std::string_view key) const {
    if (!is_object()) return nullptr;
    for (const auto& m : as_object())
        if (m.key == key) return &m.value;
    return nullptr;
}

bool operator==(const Value& a, const Value& b) { return a.v_ == b.v_; }

} // namespace mg_proto::json
