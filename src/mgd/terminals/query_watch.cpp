#include "mgd/terminals/query_watch.hpp"

#include <algorithm>
#include <cstring>

#include "mg_proto/terminal_queries.hpp"

namespace mgd::terminals {

namespace {

constexpr long largest_parameter = 1L << 30;

} // namespace

void QueryWatch::take(std::span<const std::uint8_t> bytes) {
    const std::uint8_t* p = bytes.data();
    const std::uint8_t* const end = p + bytes.size();
    while (p < end) {
        if (state_ == State::ground) {
            // Text and controls ask nothing: on to the next escape.
            p = static_cast<const std::uint8_t*>(std::memchr(p, 0x1b, static_cast<std::size_t>(end - p)));
            if (!p) return;
        }
        const std::uint8_t b = *p++;
        // As libvterm's parser takes a byte in any state.
        if (b == 0x00 || b == 0x7f) continue;
        if (b == 0x18 || b == 0x1a) {
            state_ = State::ground;
            continue;
        }
        if (b == 0x1b) {
            state_ = state_ == State::string ? State::string_escape : State::escape;
            escape_intermediate_ = false;
            continue;
        }
        if (b == 0x07 && state_ == State::string) {
            state_ = State::ground;
            continue;
        }
        if (b < 0x20) continue; // a control acts at once; the sequence goes on
        switch (state_) {
        case State::ground:
        case State::string: break;
        case State::string_escape:
            if (b == '\\') {
                state_ = State::ground;
                break;
            }
            escape_byte(b);
            break;
        case State::escape: escape_byte(b); break;
        default: csi_byte(b); break;
        }
    }
}

void QueryWatch::escape_byte(std::uint8_t b) {
    state_ = State::escape;
    if (b == 'P' || b == ']') {
        state_ = State::string;
    } else if (b == '[') {
        state_ = State::csi_leader;
        leader_ = 0;
        leaders_ = intermediates_ = separators_ = 0;
        length_ = 2;
        dollar_ = false;
        first_ = -1;
    } else if (b >= 0x20 && b < 0x30) {
        escape_intermediate_ = true;
    } else if ((!escape_intermediate_ && b >= 0x40 && b < 0x60) || (b >= 0x30 && b < 0x7f)) {
        state_ = State::ground; // a C1 control or an escape sequence, neither a query
    }
    // Anything else libvterm leaves unread there: the escape goes on.
}

void QueryWatch::csi_byte(std::uint8_t b) {
    ++length_;
    if (state_ == State::csi_leader) {
        if (b >= 0x3c && b <= 0x3f) {
            leader_ = b;
            ++leaders_;
            return;
        }
        state_ = State::csi_args;
    }
    if (state_ == State::csi_args) {
        if (b >= '0' && b <= '9') {
            if (separators_ == 0) first_ = first_ < 0 ? b - '0' : std::min(largest_parameter, first_ * 10 + (b - '0'));
            return;
        }
        if (b == ';' || b == ':') {
            ++separators_;
            return;
        }
        state_ = State::csi_intermediate;
    }
    if (b >= 0x20 && b < 0x30) {
        ++intermediates_;
        dollar_ = dollar_ || b == '$';
        return;
    }
    if (b >= 0x40 && b <= 0x7e) finish(b);
    state_ = State::ground; // the end, or a byte that spoils the sequence
}

void QueryWatch::finish(std::uint8_t final) {
    // What the filter before libvterm drops never reaches it.
    if (separators_ >= mg_proto::TerminalQueryFilter::parameter_limit ||
        length_ > mg_proto::TerminalQueryFilter::sequence_limit + 1 || dollar_)
        return;
    // libvterm reads no sequence with two leader bytes or with an intermediate as one of these.
    if (leaders_ > 1 || intermediates_ > 0) return;
    const long arg = first_ < 0 ? 0 : first_;
    if (final == 'c' && leaders_ == 0 && arg == 0) queried_ = true; // device attributes
    else if (final == 'c' && leader_ == '>') queried_ = true;       // secondary device attributes
    else if (final == 'n' && (leaders_ == 0 || leader_ == '?') && (arg == 5 || arg == 6)) queried_ = true;
}

} // namespace mgd::terminals
