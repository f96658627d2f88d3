#include "mg_proto/domain/git_numstat_z.hpp"

#include <charconv>
#include <cstdint>
#include <optional>

namespace mg_proto::domain {

namespace {

std::optional<std::uint32_t> count_of(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    std::uint32_t n = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return n;
}

// The piece up to the next NUL (or the end), advancing past the NUL.
std::string_view next_piece(std::string_view& rest) {
    auto at = rest.find('\0');
    std::string_view piece = rest.substr(0, at);
    rest.remove_prefix(at == std::string_view::npos ? rest.size() : at + 1);
    return piece;
}

} // namespace

std::map<std::string, LineCounts> parse_numstat_z(std::string_view output) {
    std::map<std::string, LineCounts> out;
    std::string_view rest = output;
    while (!rest.empty()) {
        std::string_view record = next_piece(rest);
        if (record.empty()) continue;
        auto t1 = record.find('\t');
        auto t2 = t1 == std::string_view::npos ? t1 : record.find('\t', t1 + 1);
        if (t2 == std::string_view::npos) continue;
        auto added = count_of(record.substr(0, t1));
        auto removed = count_of(record.substr(t1 + 1, t2 - t1 - 1));
        std::string_view path = record.substr(t2 + 1);
        if (path.empty()) {
            // A rename or copy: the source and the destination follow as pieces of their own.
            next_piece(rest);
            path = next_piece(rest);
        }
        if (!added || !removed || path.empty()) continue;
        out.insert_or_assign(std::string(path), LineCounts{*added, *removed});
    }
    return out;
}

} // namespace mg_proto::domain
