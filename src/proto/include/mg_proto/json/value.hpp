#pragma once
// A JSON value that keeps what the wire carries: object members in their order,
// repeated keys, and the difference between unsigned, negative and floating numbers.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace mg_proto::json {

class Value;
struct Member;
using Array = std::vector<Value>;
using Object = std::vector<Member>;

// Int holds negative integers only: every integer at or above zero is UInt, as read from text.
enum class Kind : std::uint8_t { Null, Bool, Int, UInt, Double, String, Array, Object };

class Value {
public:
    // Special members are defined below Member: a value holds containers of itself, and they must
    // not be instantiated while Member is incomplete.
    Value();
    Value(const Value&);
    Value(Value&&) noexcept;
    Value& operator=(const Value&);
    Value& operator=(Value&&) noexcept;
    ~Value();

    Value(std::nullptr_t);
    Value(bool b);
    template <class I>
        requires(std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char>)
    Value(I i);
    Value(double d);
    Value(std::string s);
    Value(std::string_view s);
    Value(const char* s);
    Value(Array a);
    Value(Object o);

    static Value object(std::initializer_list<Member> members);
    static Value array(std::initializer_list<Value> items);

    Kind kind() const noexcept { return static_cast<Kind>(v_.index()); }
    bool is_null() const noexcept { return kind() == Kind::Null; }
    bool is_bool() const noexcept { return kind() == Kind::Bool; }
    bool is_string() const noexcept { return kind() == Kind::String; }
    bool is_array() const noexcept { return kind() == Kind::Array; }
    bool is_object() const noexcept { return kind() == Kind::Object; }
    bool is_number() const noexcept {
        auto k = kind();
        return k == Kind::Int || k == Kind::UInt || k == Kind::Double;
    }

    bool as_bool() const { return std::get<bool>(v_); }
    std::int64_t as_int() const { return std::get<std::int64_t>(v_); }
    std::uint64_t as_uint() const { return std::get<std::uint64_t>(v_); }
    double as_double() const { return std::get<double>(v_); }
    const std::string& as_string() const { return std::get<std::string>(v_); }
    std::string& as_string() { return std::get<std::string>(v_); }
    const Array& as_array() const { return std::get<Array>(v_); }
    Array& as_array() { return std::get<Array>(v_); }
    const Object& as_object() const { return std::get<Object>(v_); }
    Object& as_object() { return std::get<Object>(v_); }

    // Any number as a double (integers converted).
    double to_double() const;

    // The first member named `key` of an object; null for a missing key or a non-object.
    const Value* find(std::string_view key) const;

    // Position of the value among the values of the text it was parsed from (1-based, pre-order);
    // 0 for values that were built in memory. Errors use it to point into the text.
    std::uint32_t ordinal() const noexcept { return ordinal_; }
    void set_ordinal(std::uint32_t o) noexcept { ordinal_ = o; }

    friend bool operator==(const Value& a, const Value& b);

private:
    std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string, Array, Object> v_;
    std::uint32_t ordinal_ = 0;
};

struct Member {
    std::string key;
    Value value;

    Member() = default;
    Member(std::string k, Value v) : key(std::move(k)), value(std::move(v)) {}
    friend bool operator==(const Member& a, const Member& b) = default;
};

inline Value::Value() = default;
inline Value::Value(const Value&) = default;
inline Value::Value(Value&&) noexcept = default;
inline Value& Value::operator=(const Value&) = default;
inline Value& Value::operator=(Value&&) noexcept = default;
inline Value::~Value() = default;
inline Value::Value(std::nullptr_t) {}
inline Value::Value(bool b) : v_(b) {}
template <class I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char>)
Value::Value(I i) {
    if constexpr (std::is_signed_v<I>) {
        if (i < 0)
            v_ = static_cast<std::int64_t>(i);
        else
            v_ = static_cast<std::uint64_t>(i);
    } else {
        v_ = static_cast<std::uint64_t>(i);
    }
}
inline Value::Value(double d) : v_(d) {}
inline Value::Value(std::string s) : v_(std::move(s)) {}
inline Value::Value(std::string_view s) : v_(std::string(s)) {}
inline Value::Value(const char* s) : v_(std::string(s)) {}
inline Value::Value(Array a) : v_(std::move(a)) {}
inline Value::Value(Object o) : v_(std::move(o)) {}
inline Value Value::object(std::initializer_list<Member> members) { return Value(Object(members)); }
inline Value Value::array(std::initializer_list<Value> items) { return Value(Array(items)); }

} // namespace mg_proto::json
