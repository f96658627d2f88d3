#include "mgd/search/fold.hpp"

#include <clocale>
#include <locale.h>
#include <wctype.h>

#include "mgd/text/text.hpp"

namespace mgd::search {

namespace {

locale_t unicode_locale() {
    static locale_t loc = [] {
        locale_t l = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        return l ? l : ::newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
    }();
    return loc;
}

} // namespace

char32_t fold(char32_t c) {
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    // The simple lower-case mapping is the first character of the full one for every character
    // (U+0130 maps to "i" followed by a combining dot, simple: "i").
    return static_cast<char32_t>(::towlower_l(static_cast<wint_t>(c), unicode_locale()));
}

std::u32string fold_text(std::u32string_view text) {
    std::u32string out(text);
    for (auto& c : out)
        c = fold(c);
    return out;
}

std::u32string fold_text(std::string_view utf8) { return fold_text(text::decode_lossy(utf8)); }

std::size_t find_folded(std::u32string_view text, std::u32string_view query) {
    if (query.empty())
        return std::u32string_view::npos;
    return text.find(query);
}

} // namespace mgd::search
