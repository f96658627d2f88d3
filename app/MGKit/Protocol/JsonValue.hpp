#pragma once
// One JSON value of any kind, as the app holds free-form payloads. Every number is a double, so
// integers are exact up to 2^53; objects are unordered maps. Records convert to and from it by
// a round trip through the shared JSON declarations of mg_proto.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "mg_proto/json.hpp"
#include "mg_proto/json/sparse.hpp"

namespace mgkit {

// How the app reads the host's records: unions that declare a fallback take unknown tags as it.
mg_proto::json::ReadOptions readOptions();

class JSONValue {
public:
    using Array = std::vector<JSONValue>;
    using Object = std::map<std::string, JSONValue>;
    enum class Case : std::uint8_t { Null, Bool, Number, String, Array, Object };

    JSONValue() = default; // null
    JSONValue(std::nullptr_t) {}
    JSONValue(bool b) : v_(b) {}
    JSONValue(std::int64_t i) : v_(static_cast<double>(i)) {}
    JSONValue(int i) : v_(static_cast<double>(i)) {}
    JSONValue(std::string s) : v_(std::move(s)) {}
    JSONValue(const char* s) : v_(std::string(s)) {}
    JSONValue(Array a) : v_(std::make_shared<const Array>(std::move(a))) {}
    // A repeated key is a programming error: the first one is kept.
    JSONValue(std::initializer_list<std::pair<const std::string, JSONValue>> members)
        : v_(std::make_shared<const Object>(members)) {}
    static JSONValue number(double d) {
        JSONValue v;
        v.v_ = d;
        return v;
    }
    static JSONValue object(Object o) {
        JSONValue v;
        v.v_ = std::make_shared<const Object>(std::move(o));
        return v;
    }

    Case kind() const noexcept { return static_cast<Case>(v_.index()); }
    bool isNull() const noexcept { return kind() == Case::Null; }
    std::optional<std::string> string() const;
    std::optional<bool> boolean() const;
    std::optional<double> numberValue() const;
    const Array& array() const;
    const Object& object() const;
    const JSONValue& operator[](std::string_view key) const;
    const JSONValue& operator[](std::int64_t index) const;

    // Reading and writing JSON text. Reading fails with mg_proto::json::Error; writing fails
    // with mg_proto::json::Error for NaN and the infinities.
    static JSONValue parse(std::string_view text);
    std::string text() const;

    // The shared value form: integral numbers below 2^53 become integers (how they are written).
    mg_proto::json::Value toProto() const;
    static JSONValue fromProto(const mg_proto::json::Value& v);

    // A record (or any type mg_proto declares) as a value, and back with the app's reading rules.
    template <class T>
    static JSONValue encoding(const T& record) {
        return fromProto(mg_proto::json::to_sparse_value(record));
    }
    template <class T>
    T decode() const {
        return mg_proto::json::from_value<T>(toProto(), readOptions());
    }

    friend bool operator==(const JSONValue& a, const JSONValue& b);
    std::size_t hash() const noexcept;

private:
    std::variant<std::monostate, bool, double, std::string, std::shared_ptr<const Array>, std::shared_ptr<const Object>> v_;
};

} // namespace mgkit

template <>
struct std::hash<mgkit::JSONValue> {
    std::size_t operator()(const mgkit::JSONValue& v) const noexcept { return v.hash(); }
};
