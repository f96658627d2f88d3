/*
 * Loads a fixture as a JSON tree, turns its placeholder strings into real values in place, and
 * patches objects by key. A caller reads a fixture first and then resolves it with a single `now`,
 * so that times in one tree agree with each other.
 */
#include "MGKit/Samples/SampleFixture.hpp"

#include <charconv>
#include <chrono>
#include <stdexcept>

#include <QFile>

#include "MGKit/Samples/SampleData.hpp"

namespace mgkit::SampleData::fixture {

namespace json = mg_proto::json;

Value read(std::string_view name) {
    QFile file(QStringLiteral(":/MossyGecko/samples/%1.json").arg(QString::fromUtf8(name.data(), qsizetype(name.size()))));
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("no sample fixture " + std::string(name));
    const QByteArray text = file.readAll();
    return json::parse(std::string_view(text.constData(), std::size_t(text.size())));
}

// Works in milliseconds: "@ref-45m" is 1792000000000 - 45 * 60000 = 1791997300000. A bare "@ref"
// is the base itself, and an offset without a unit counts as ms.
std::optional<std::int64_t> timeOf(std::string_view text, std::int64_t now) {
    std::int64_t base = 0;
    if (text.starts_with("@ref"))
        base = referenceInstant;
    else if (text.starts_with("@now"))
        base = now;
    else
        return std::nullopt;
    text.remove_prefix(4);
    if (text.empty()) return base;
    const char sign = text.front();
    if (sign != '+' && sign != '-') return std::nullopt;
    text.remove_prefix(1);
    std::int64_t amount = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), amount);
    // from_chars reads a minus of its own, so the test for a negative amount is what turns down
    // "@now--5m".
    if (error != std::errc() || amount < 0) return std::nullopt;
    // The whole rest must be one unit: "1h30m" leaves "h30m" and is no time.
    const std::string_view unit(end, std::size_t(text.data() + text.size() - end));
    std::int64_t scale = 1;
    if (unit == "s")
        scale = 1000;
    else if (unit == "m")
        scale = 60'000;
    else if (unit == "h")
        scale = 3'600'000;
    else if (unit == "d")
        scale = 86'400'000;
    else if (!unit.empty() && unit != "ms")
        return std::nullopt;
    return sign == '+' ? base + amount * scale : base - amount * scale;
}

void resolve(Value& value, std::int64_t now, const std::map<std::string, Value>& values) {
    if (value.is_string()) {
        const std::string& text = value.as_string();
        if (text.starts_with("@ref") || text.starts_with("@now")) {
            auto t = timeOf(text, now);
            if (!t) throw std::runtime_error("not a sample time: " + text);
            // `text` refers into `value`, so it must not be used once `value` is assigned.
            value = Value(*t);
        } else if (text.size() > 1 && text.starts_with('$')) {
            auto it = values.find(text.substr(1));
            if (it == values.end()) throw std::runtime_error("no sample value " + text);
            // The supplied value goes in as it is; placeholders inside it are not resolved. A lone
            // "$" stays text.
            value = it->second;
        }
    } else if (value.is_array()) {
        for (auto& v : value.as_array()) resolve(v, now, values);
    } else if (value.is_object()) {
        for (auto& m : value.as_object()) resolve(m.value, now, values);
    }
}

const Value* member(const Value& object, std::string_view key) { return object.find(key); }

void set(Value& object, std::string_view key, Value value) {
    auto& members = object.as_object();
    for (auto& m : members)
        if (m.key == key) {
            m.value = std::move(value);
            return;
        }
    members.push_back(json::Member{std::string(key), std::move(value)});
}

// Merges one level deep: a nested object in `over` replaces the one in `base` whole.
Value merged(Value base, const Value& over) {
    for (const auto& m : over.as_object()) set(base, m.key, m.value);
    return base;
}

std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace mgkit::SampleData::fixture
