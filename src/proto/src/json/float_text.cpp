#include "json/float_text.hpp"

#include <charconv>
#include <cstdlib>

namespace mg_proto::json::detail {

Digits shortest_digits(double d) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
    Digits out;
    if (!s.empty() && s[0] == '-') {
        out.negative = true;
        s.remove_prefix(1);
    }
    auto e = s.find('e');
    for (char c : s.substr(0, e))
        if (c != '.') out.digits.push_back(c);
    int exp = std::atoi(std::string(s.substr(e + 1)).c_str());
    out.point = exp + 1;
    return out;
}

} // namespace mg_proto::json::detail
