#pragma once
// Reading the sample fixtures: JSON compiled in as resources, with two small conveniences on
// top of the wire form. A string "@ref-45m" or "@now+2d" is a time (the sample instant or the
// time of the build, with an offset in ms, s, m, h or d); a string "$name" is a value the builder
// supplies. Everything else is the records' own JSON, read through their declarations.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "mg_proto/json.hpp"

namespace mgkit::SampleData::fixture {

using mg_proto::json::Value;

// A fixture by name ("host" for host.json); throws on a fixture that is missing or not JSON.
Value read(std::string_view name);

// The time a "@…" text names; nullopt when the text is no time.
std::optional<std::int64_t> timeOf(std::string_view text, std::int64_t now);

// Replaces every time text and every "$name" in the tree; throws on a name it was not given or
// on a text that starts like a time but is none. Other texts, "@maya" among them, stay.
void resolve(Value& value, std::int64_t now, const std::map<std::string, Value>& values);

// The member of an object, null when absent; setting replaces or appends.
const Value* member(const Value& object, std::string_view key);
void set(Value& object, std::string_view key, Value value);
// `over` on top of `base`: the members of both, those of `over` winning.
Value merged(Value base, const Value& over);

std::int64_t nowMs();

} // namespace mgkit::SampleData::fixture
