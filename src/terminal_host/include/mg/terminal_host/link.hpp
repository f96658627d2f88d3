#pragma once
// What a program and a terminal's screen process say to each other over their socket: each
// message a header and its body. The kinds below are those both programs send; each program
// numbers its own from `own_kinds` on.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace mg::terminal_host::link {

enum class Kind : std::uint8_t {
    output = 1, // program output
    replay,     // output a screen is rebuilt from: the queries in it are not answered
    resize,     // rows, cols
    reset,      // rows, cols: a new, empty screen
};
inline constexpr std::uint8_t own_kinds = 5;

constexpr std::uint8_t code(Kind kind) noexcept { return static_cast<std::uint8_t>(kind); }

struct Header {
    std::uint8_t kind = 0;
    std::uint8_t pad[3] = {};
    std::uint32_t size = 0; // of the body
};
static_assert(sizeof(Header) == 8);

struct Size {
    std::uint16_t rows = 1;
    std::uint16_t cols = 1;
};

inline std::string head(std::uint8_t kind, std::size_t size) {
    Header h{kind};
    h.size = static_cast<std::uint32_t>(size);
    return std::string(reinterpret_cast<const char*>(&h), sizeof h);
}

inline std::string message(std::uint8_t kind, std::string_view body) {
    std::string out = head(kind, body.size());
    out += body;
    return out;
}

// A message of a fixed body (one of the link's structs), whole. Of another name than the one
// above, so that a text never goes as the bytes of its object.
template <class Body>
std::string fixed_message(std::uint8_t kind, const Body& body) {
    static_assert(std::is_trivially_copyable_v<Body>, "a fixed body is a plain struct");
    return message(kind, std::string_view(reinterpret_cast<const char*>(&body), sizeof body));
}

inline std::string size_message(Kind kind, int rows, int cols) {
    return fixed_message(code(kind), Size{static_cast<std::uint16_t>(std::clamp(rows, 1, 0xffff)),
                                    static_cast<std::uint16_t>(std::clamp(cols, 1, 0xffff))});
}

} // namespace mg::terminal_host::link
