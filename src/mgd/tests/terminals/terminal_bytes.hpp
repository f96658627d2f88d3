#pragma once
// Bytes the terminal tests send: a terminal frame from a client, and bytes a shell's printf
// prints without its echoed command line holding them.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mg_proto/frames.hpp"
#include "mg_proto/terminal.hpp"

namespace mgd::terminals_testing {

inline std::vector<std::uint8_t> frame(mg_proto::TerminalOp op, std::uint32_t id, std::string_view text) {
    std::vector<std::uint8_t> body{static_cast<std::uint8_t>(mg_proto::FrameKind::Terminal)};
    std::vector<std::uint8_t> rest;
    mg_proto::terminal::encode(op, id, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), rest);
    body.insert(body.end(), rest.begin(), rest.end());
    return body;
}

// Every byte as an octal escape for printf.
inline std::string printf_octal(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += '\\';
        out += static_cast<char>('0' + (b >> 6));
        out += static_cast<char>('0' + ((b >> 3) & 7));
        out += static_cast<char>('0' + (b & 7));
    }
    return out;
}

} // namespace mgd::terminals_testing
