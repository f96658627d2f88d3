/*
 * Makes the excerpt shown for a chat search hit and cuts one page out of the complete list of
 * hits. The two functions are independent and keep no state.
 */
#include "mg_proto/domain/chat_search.hpp"

#include <algorithm>

#include "domain/unicode_text.hpp"

namespace mg_proto::domain {

namespace {
constexpr std::string_view ellipsis = "\u2026";
constexpr std::size_t before_match = 40;
constexpr std::size_t excerpt_length = 140;
} // namespace

std::string search_snippet(std::string_view text, std::size_t match) {
    const auto chars = text::scalars(text);
    const std::size_t n = chars.size();
    // Positions count scalars, not bytes, so a cut never splits a character. A match at 100 in a
    // long text gives 60 to 200; below 40 the subtraction would wrap, so the start is 0.
    const std::size_t start = std::min(match < before_match ? 0 : match - before_match, n);
    const std::size_t end = std::min(start + excerpt_length, n);

    std::string out;
    if (start > 0) out.append(ellipsis);
    bool in_word = false, any_word = false;
    for (std::size_t i = start; i < end; ++i) {
        const auto& c = chars[i];
        if (text::is_space(c.value)) {
            in_word = false;
            continue;
        }
        // A run of whitespace becomes one space, written only once the next word starts, so none
        // leads or trails.
        if (!in_word && any_word) out.push_back(' ');
        in_word = any_word = true;
        out.append(text.substr(c.offset, c.length));
    }
    if (end < n) out.append(ellipsis);
    return out;
}

ChatSearchPage search_page(std::vector<ChatSearchHit> all, std::size_t offset, std::size_t limit) {
    ChatSearchPage page;
    const std::size_t from = std::min(offset, all.size());
    // Bounded by what is left after `from`, because offset + limit could overflow with a huge
    // limit.
    const std::size_t to = from + std::min(limit, all.size() - from);
    // A hit exists at position offset + limit.
    page.hasMore = all.size() - from > limit;
    page.hits.assign(std::make_move_iterator(all.begin() + static_cast<std::ptrdiff_t>(from)),
                     std::make_move_iterator(all.begin() + static_cast<std::ptrdiff_t>(to)));
    return page;
}

} // namespace mg_proto::domain
