/*
 * Cuts tails out of the entry list without copying: `page` picks the window, and `shown` narrows
 * it further while a screenful limit is set. The spans stay valid only as long as the caller's
 * entries do.
 */
#include "MGKit/Transcript/TranscriptWindow.hpp"

#include <algorithm>

#include "MGKit/Chat/ChatTranscript.hpp"

namespace mgkit::TranscriptWindow {

std::span<const ChatEntry> page(std::span<const ChatEntry> entries, int pages, const std::optional<std::string>& pageStartId) {
    const auto n = static_cast<std::size_t>(std::max(1, pages));
    auto recent = ChatTranscript::recent(entries, n * turnsPerPage, n * entriesPerPage);
    if (!pageStartId || entries.empty()) return recent;
    auto it = std::find_if(entries.begin(), entries.end(), [&](const ChatEntry& e) { return e.rowId() == *pageStartId; });
    if (it == entries.end()) return recent;
    const auto at = static_cast<std::size_t>(it - entries.begin());
    const auto recentStart = entries.size() - recent.size();
    // The start row can only widen the window: with 100 entries and 40 recent, a row at 20 gives
    // 80 entries, while one at 70 leaves the 40.
    return at < recentStart ? entries.subspan(at) : recent;
}

std::size_t screenfulRows(std::span<const ChatEntry> page, int screenfuls) {
    // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
    // size.
    return ChatTranscript::screenful(page, static_cast<std::size_t>(std::max(0, screenfuls)) * screenfulCharacters, rowCharacters);
}

std::span<const ChatEntry> shown(std::span<const ChatEntry> page, std::optional<int> builtScreenfuls) {
    if (!builtScreenfuls) return page;
    const auto k = std::min(page.size(), screenfulRows(page, *builtScreenfuls));
    return page.subspan(page.size() - k);
}

} // namespace mgkit::TranscriptWindow
