#include "mgd/projects/names.hpp"

#include "mgd/text/text.hpp"

namespace mgd::projects {

namespace {

bool is_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

} // namespace

std::string trim_space(std::string_view text) {
    std::u32string chars = mgd::text::decode_lossy(text);
    std::size_t begin = 0, end = chars.size();
    while (begin < end && is_space(chars[begin]))
        ++begin;
    while (end > begin && is_space(chars[end - 1]))
        --end;
    return mgd::text::encode(std::u32string_view(chars).substr(begin, end - begin));
}

} // namespace mgd::projects
