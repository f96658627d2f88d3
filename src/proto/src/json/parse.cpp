/*
 * Parses JSON text into Values and later finds the text position of a given value. Boost's parser
 * sends events to Builder, which stacks finished values and numbers them in pre-order from 1.
 * Locator walks the text again with the same count, so a Value carries just its ordinal and
 * positions are worked out only when an error needs one. An ElementSink can take the elements of
 * one top-level array as they finish, so they are not held in memory together. The two numberings
 * must stay in step, or errors point at the wrong place.
 */
#include "mg_proto/json/parse.hpp"

#include <boost/json/basic_parser_impl.hpp>

#include <charconv>
#include <cmath>

namespace mg_proto::json {

namespace {

namespace bj = boost::json;

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Builds a Value from the parser's events. Finished values wait on one stack until their
// container closes, so every array and object is built with its final size.
struct Builder {
    // Boost requires these limits of a handler; the largest size_t in effect turns them off.
    static constexpr std::size_t max_array_size = static_cast<std::size_t>(-1);
    static constexpr std::size_t max_object_size = static_cast<std::size_t>(-1);
    static constexpr std::size_t max_string_size = static_cast<std::size_t>(-1);
    static constexpr std::size_t max_key_size = static_cast<std::size_t>(-1);

    // Stack heights at the moment a container opens. Everything above them belongs to it when it
    // closes. The ordinal is also taken at opening, so a container is numbered before its
    // children.
    struct Frame {
        std::size_t value_start;
        std::size_t key_start;
        std::uint32_t ordinal;
        bool object;
        bool sunk = false; // its elements go to `take` as they complete
    };

    std::vector<Value> values;
    std::vector<std::string> keys;
    std::vector<Frame> frames;
    std::string text; // string or key being collected
    std::string number;
    // Starts at 1 because locate treats 0 as a value without a position.
    std::uint32_t next = 1;
    // Set when the handler itself stops the parse; parse prefers it to a message derived from
    // Boost's code.
    const char* failure = nullptr;
    const ElementSink* sink = nullptr;
    std::function<void(Value&&)> take;

    // A value just completed: one that is an element of the sunk array leaves at once.
    void completed() {
        // Two frames are the outermost object and the sunk array itself. Containers inside an
        // element make the stack deeper, so their parts stay until the whole element is done.
        if (frames.size() == 2 && frames.back().sunk) {
            take(std::move(values.back()));
            values.pop_back();
        }
    }
    void push(Value v) {
        v.set_ordinal(next++);
        values.push_back(std::move(v));
        completed();
    }
    // Whether the array starting now is the sink's: the outermost object's member of its key.
    bool sinks_here() {
        // A member's key is pushed before its value begins, so keys.back() names the array that is
        // about to start.
        if (!sink || frames.size() != 1 || !frames[0].object || keys.empty() || keys.back() != sink->key) return false;
        const Frame& top = frames[0];
        auto before = [&](std::string_view key) -> const Value* {
            // Stops short of the last key, whose value does not exist yet. Earlier members have
            // one value each, so key and value positions run in parallel; a sunk array still
            // leaves an empty array as its value.
            for (std::size_t i = top.key_start; i + 1 < keys.size(); ++i)
                if (keys[i] == key) return &values[top.value_start + (i - top.key_start)];
            return nullptr;
        };
        // open may look up earlier members through before, and declines by returning an empty
        // function; the array is then built normally.
        take = sink->open(before);
        return bool(take);
    }

    bool on_document_begin(bj::error_code&) { return true; }
    bool on_document_end(bj::error_code&) { return true; }
    bool on_array_begin(bj::error_code&) {
        // Must come before the push below, since it expects the outermost object to be the only
        // open frame.
        const bool sunk = sinks_here();
        frames.push_back({values.size(), keys.size(), next++, false, sunk});
        return true;
    }
    bool on_array_end(std::size_t, bj::error_code&) {
        Frame f = frames.back();
        // Popped before completed() runs, so that a nested container is judged by the frame around
        // it.
        frames.pop_back();
        Array a;
        a.reserve(values.size() - f.value_start);
        for (std::size_t i = f.value_start; i < values.size(); ++i) a.push_back(std::move(values[i]));
        values.resize(f.value_start);
        Value v(std::move(a));
        v.set_ordinal(f.ordinal);
        values.push_back(std::move(v));
        completed();
        return true;
    }
    bool on_object_begin(bj::error_code&) {
        frames.push_back({values.size(), keys.size(), next++, true});
        return true;
    }
    bool on_object_end(std::size_t n, bj::error_code&) {
        Frame f = frames.back();
        frames.pop_back();
        Object o;
        o.reserve(n);
        // Keys and values pair up by position, in text order. Duplicate keys are not merged, so
        // both entries remain.
        for (std::size_t i = 0; i < n; ++i)
            o.emplace_back(std::move(keys[f.key_start + i]), std::move(values[f.value_start + i]));
        values.resize(f.value_start);
        keys.resize(f.key_start);
        Value v(std::move(o));
        v.set_ordinal(f.ordinal);
        values.push_back(std::move(v));
        completed();
        return true;
    }
    bool on_string_part(bj::string_view s, std::size_t, bj::error_code&) {
        text.append(s.data(), s.size());
        return true;
    }
    bool on_string(bj::string_view s, std::size_t, bj::error_code&) {
        text.append(s.data(), s.size());
        push(Value(std::move(text)));
        // A moved-from string has an unspecified value, so it is cleared before the next one is
        // collected.
        text.clear();
        return true;
    }
    bool on_key_part(bj::string_view s, std::size_t, bj::error_code&) {
        text.append(s.data(), s.size());
        return true;
    }
    bool on_key(bj::string_view s, std::size_t, bj::error_code&) {
        text.append(s.data(), s.size());
        keys.push_back(std::move(text));
        text.clear();
        return true;
    }
    bool on_number_part(bj::string_view s, bj::error_code&) {
        // Boost may deliver a literal in pieces; the pieces are kept for the sign test and the
        // exact re-read of doubles.
        number.append(s.data(), s.size());
        return true;
    }
    bool on_int64(std::int64_t i, bj::string_view s, bj::error_code&) {
        // "-0" is no integer: it reads as the float -0.0.
        bool minus = number.empty() ? (!s.empty() && s[0] == '-') : number[0] == '-';
        number.clear();
        if (i == 0 && minus)
            push(Value(-0.0));
        else
            push(Value(i));
        return true;
    }
    bool on_uint64(std::uint64_t u, bj::string_view, bj::error_code&) {
        number.clear();
        push(Value(u));
        return true;
    }
    bool on_double(double d, bj::string_view s, bj::error_code& ec) {
        // Re-read the literal: the parser's own conversion is not always correctly rounded.
        number.append(s.data(), s.size());
        double x = 0;
        auto r = std::from_chars(number.data(), number.data() + number.size(), x);
        number.clear();
        if (r.ec == std::errc::result_out_of_range) {
            // from_chars reports overflow and underflow alike, so Boost's value decides: 1e400 is
            // refused, while 1e-400 keeps the tiny or zero result.
            if (!std::isfinite(d) || std::fabs(d) > 1.0) {
                failure = "number out of range";
                // A handler that returns false has to set an error code; the text for it is in
                // failure.
                ec = bj::error::exception;
                return false;
            }
            x = d; // underflow: zero or a subnormal, as the parser found it
        } else if (r.ec != std::errc()) {
            x = d;
        }
        if (!std::isfinite(x)) {
            failure = "number out of range";
            ec = bj::error::exception;
            return false;
        }
        push(Value(x));
        return true;
    }
    bool on_bool(bool b, bj::error_code&) {
        push(Value(b));
        return true;
    }
    bool on_null(bj::error_code&) {
        push(Value());
        return true;
    }
    bool on_comment_part(bj::string_view, bj::error_code&) { return true; }
    bool on_comment(bj::string_view, bj::error_code&) { return true; }
};

[[noreturn]] void fail_at(std::string_view text, std::string message, std::size_t offset) {
    auto [line, column] = line_column(text, offset);
    throw Error(message, line, column);
}

// Chooses a message from Boost's code first, then from the byte where parsing stopped. The order
// matters: surrogate errors would otherwise fall through to the general byte checks.
const char* syntax_message(const bj::error_code& ec, std::string_view text, std::size_t at) {
    if (ec == bj::error::illegal_leading_surrogate || ec == bj::error::illegal_trailing_surrogate ||
        ec == bj::error::expected_utf16_escape)
        return "lone leading surrogate in hex escape";
    if (ec == bj::error::expected_hex_digit) return "invalid escape";
    if (ec == bj::error::exponent_overflow) return "number out of range";
    if (at < text.size()) {
        auto c = static_cast<unsigned char>(text[at]);
        if (c >= 0x80) return "invalid unicode code point";
        if (c < 0x20 && !is_ws(text[at])) return "control character (\\u0000-\\u001F) found while parsing a string";
        if (c == '\\') return "invalid escape";
    }
    return "expected value";
}

} // namespace

Value parse(std::string_view text) { return parse(text, ElementSink{}); }

Value parse(std::string_view text, const ElementSink& sink) {
    bj::parse_options opts;
    opts.max_depth = max_depth;
    // The builder's stacks keep their capacity from one parse to the next on this thread.
    thread_local Builder spare;
    bj::basic_parser<Builder> p(opts);
    auto& h = p.handler();
    // Swapping empties spare for the duration, so a parse started from a sink callback on this
    // thread works on its own stacks.
    std::swap(h.values, spare.values);
    std::swap(h.keys, spare.keys);
    std::swap(h.frames, spare.frames);
    if (sink.open) h.sink = &sink;
    // Gives the stacks back on return and on exceptions alike. Declared after the parser, it is
    // destroyed first, while the handler still exists. Clearing drops the contents but keeps the
    // vectors' capacity.
    struct Return {
        Builder& from;
        ~Return() {
            from.values.clear();
            from.keys.clear();
            from.frames.clear();
            std::swap(from.values, spare.values);
            std::swap(from.keys, spare.keys);
            std::swap(from.frames, spare.frames);
        }
    } give_back{h};
    bj::error_code ec;
    // The false says that no more input follows, so text that ends early is an error.
    std::size_t n = p.write_some(false, text.data(), text.size(), ec);
    if (ec) {
        if (h.failure) fail_at(text, h.failure, n);
        // The plus one makes line_column count the byte at n, giving its one-based column.
        if (ec == bj::error::too_deep) fail_at(text, "recursion limit exceeded", n + 1);
        if (ec == bj::error::extra_data) {
            while (n < text.size() && is_ws(text[n])) ++n;
            fail_at(text, "trailing characters", n + 1);
        }
        if (ec == bj::error::incomplete) {
            const char* what = "EOF while parsing a value";
            // The innermost open container names what was cut off: "[1," reports a list.
            if (!h.frames.empty()) what = h.frames.back().object ? "EOF while parsing an object" : "EOF while parsing a list";
            fail_at(text, what, text.size());
        }
        fail_at(text, syntax_message(ec, text, n), n + 1);
    }
    while (n < text.size() && is_ws(text[n])) ++n;
    // The document may also end without an error code while text remains, so leftovers are checked
    // here too.
    if (n < text.size()) fail_at(text, "trailing characters", n + 1);
    // The result is moved out before give_back clears the stack.
    return std::move(h.values.back());
}

namespace {

// Walks text that is known to parse, counting values in pre-order like the builder does.
struct Locator {
    std::string_view t;
    std::size_t i = 0;
    std::uint32_t count = 0;
    std::uint32_t target;
    // begin and end enclose the target value; key_end is the offset just past its key's closing
    // quote, and 0 for the root and for array elements.
    std::size_t begin = 0, end = 0, key_end = 0;
    bool found = false;

    void ws() {
        while (i < t.size() && is_ws(t[i])) ++i;
    }
    void string() {
        ++i; // opening quote
        while (i < t.size() && t[i] != '"') i += t[i] == '\\' ? 2 : 1;
        ++i;
    }
    // Returns true once the target's end is known.
    bool value(std::size_t key_end_of_member) {
        ws();
        // Counted before the children, as Builder does. In {"a":[5,6]} the object is 1, the array
        // 2, and the numbers 3 and 4; keys are not counted.
        std::uint32_t me = ++count;
        std::size_t start = i;
        char c = t[i];
        if (c == '{' || c == '[') {
            ++i;
            ws();
            char close = c == '{' ? '}' : ']';
            if (t[i] == close) {
                ++i;
            } else {
                for (;;) {
                    std::size_t ke = 0;
                    if (c == '{') {
                        ws();
                        string();
                        ke = i;
                        ws();
                        ++i; // colon
                    }
                    // Stops the walk in every enclosing container as soon as the target is
                    // complete.
                    if (value(ke)) return true;
                    ws();
                    if (t[i++] == close) break;
                }
            }
        } else if (c == '"') {
            string();
        } else {
            while (i < t.size() && !is_ws(t[i]) && t[i] != ',' && t[i] != ']' && t[i] != '}') ++i;
        }
        // Tested after the value has been walked, because its end is known only then.
        if (me == target) {
            begin = start;
            end = i;
            key_end = key_end_of_member;
            found = true;
            return true;
        }
        return false;
    }
};

} // namespace

// Gives the byte offset of the numbered value, or nothing for ordinal 0 or one beyond the last
// value. The text must be the one that was parsed, as Locator does not check syntax.
std::optional<std::size_t> locate(std::string_view text, std::uint32_t ordinal, Anchor anchor) {
    if (ordinal == 0) return std::nullopt;
    Locator l{text, 0, 0, ordinal};
    l.value(0);
    if (!l.found) return std::nullopt;
    switch (anchor) {
    case Anchor::End: return l.end;
    case Anchor::Begin: return l.begin;
    // One past the first byte, so that line_column reports the column of that byte. In
    // {"a":[5,6]}, ordinal 4 begins at 8 and gives 9.
    case Anchor::Peek: return l.begin + 1;
    case Anchor::KeyEnd: return l.key_end;
    }
    return std::nullopt;
}

} // namespace mg_proto::json
