#pragma once
// The app's reading and writing of the host's records, through the one declaration of each in
// mg_proto: every key the app requires must be present (also the lists the host's own reader
// tolerates absent), unknown journal kinds, prompt types and answer types fall back to the
// case the app shows for them, an unknown tag of a union that words its own refusal (an intake,
// a schedule's target) is refused in those words, and writing leaves out every optional member
// that holds none, but for the few the host's form keeps as null.

#include <string_view>

#include <QString>

#include "MGKit/Protocol/Error.hpp"
#include "mg_proto/json.hpp"

namespace mgkit {

inline mg_proto::json::ReadOptions appReadOptions() {
    mg_proto::json::ReadOptions options;
    options.fallback_unknown_tags = true;
    options.strict_keys = true;
    options.own_unknown_tag_texts = true;
    return options;
}

// A record from a reply's result or an event's data; throws mg_proto::json::Error.
template <class T>
T decodeRecord(const mg_proto::json::Value& value) {
    return mg_proto::json::from_value<T>(value, appReadOptions());
}

// A record from JSON text; throws mg_proto::json::Error (with the position).
template <class T>
T decodeRecordText(std::string_view text) {
    return mg_proto::json::from_text<T>(text, appReadOptions());
}

template <class T>
mg_proto::json::Value encodeRecord(const T& record) {
    return mg_proto::json::to_sparse_value(record);
}

template <class T>
std::string encodeRecordText(const T& record) {
    return mg_proto::json::to_text(mg_proto::json::to_sparse_value(record));
}

inline QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Composite labels join their parts with this.
inline constexpr std::string_view labelSeparator = " \u00b7 ";

} // namespace mgkit
