#pragma once
// Entry points: read any declared type from JSON text or a parsed value, write it as compact
// text or as a value.

#include <string>
#include <string_view>

#include "mg_proto/json/codec.hpp"
#include "mg_proto/json/error.hpp"
#include "mg_proto/json/parse.hpp"
#include "mg_proto/json/record.hpp"
#include "mg_proto/json/union.hpp"
#include "mg_proto/json/value.hpp"
#include "mg_proto/json/write.hpp"

namespace mg_proto::json {

// A refusal raised while reading `text`, with its position added.
Error located(std::string_view text, const ReadError& e);

// Reads a value already parsed from `text`, refusals carrying their position in it.
template <class T>
T from_parsed(std::string_view text, const Value& v, const ReadOptions& options = {}) {
    T out{};
    try {
        Codec<T>::read(v, ReadContext{Source::Text, options}, out);
    } catch (const ReadError& e) {
        throw located(text, e);
    }
    return out;
}

// Exactly one JSON value, white space around it allowed.
template <class T>
T from_text(std::string_view text, const ReadOptions& options = {}) {
    Value v = parse(text);
    return from_parsed<T>(text, v, options);
}

namespace detail {
template <class T>
T read_with(const Value& v, const ReadContext& ctx) {
    T out{};
    try {
        Codec<T>::read(v, ctx, out);
    } catch (const ReadError& e) {
        throw Error(e.message());
    }
    return out;
}
} // namespace detail

// From an already-parsed value, such as a reply's result.
template <class T>
T from_value(const Value& v, const ReadOptions& options = {}) {
    return detail::read_with<T>(v, ReadContext{Source::Value, options});
}

// From content that a parent buffered (a union's fields, request parameters, event data).
template <class T>
T from_content(const Value& v, const ReadOptions& options = {}) {
    return detail::read_with<T>(v, ReadContext{Source::Content, options});
}

template <class T>
void append_text(std::string& out, const T& v) {
    Codec<T>::write(out, v);
}

// Starts at the size this thread last wrote for the type: texts of one type come out at much the
// same size, and a large one is then not copied through every doubling of its string. A text much
// smaller than the last gives the rest back: texts wait in clients' queues, which count their size.
template <class T>
std::string to_text(const T& v) {
    static thread_local std::size_t last_size = 0;
    std::string out;
    out.reserve(last_size);
    Codec<T>::write(out, v);
    last_size = out.size();
    if (out.capacity() > 2 * out.size() + 256) out.shrink_to_fit();
    return out;
}

template <class T>
Value to_value(const T& v) {
    return Codec<T>::to_value(v);
}

} // namespace mg_proto::json
