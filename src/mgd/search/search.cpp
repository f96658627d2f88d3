#include "mgd/search/search.hpp"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "mgd/app/app.hpp"
#include "mgd/search/fold.hpp"
#include "mgd/text/text.hpp"

namespace mgd::search {

namespace dom = mg_proto::domain;

namespace {

struct Span {
    std::size_t offset;
    std::int64_t seq;
};

struct Message {
    std::u32string chars;
    dom::ChatSearchField kind;
    std::vector<Span> spans;
};

std::u32string prompt_text(const dom::journal::UserPrompt& p) {
    std::string out;
    bool first = true;
    for (const auto& block : p.content) {
        if (const auto* t = std::get_if<dom::prompt::Text>(&block)) {
            if (!first)
                out += "\n\n";
            out += t->text;
            first = false;
        }
    }
    return text::decode_lossy(out);
}

// The `content.text` of an agent message chunk, when it is a string.
std::optional<std::u32string> chunk_text(const dom::JournalBody& body) {
    const auto* u = std::get_if<dom::journal::Update>(&body);
    if (!u || !u->update.is_object())
        return std::nullopt;
    const auto* kind = u->update.find("sessionUpdate");
    if (!kind || !kind->is_string() || kind->as_string() != "agent_message_chunk")
        return std::nullopt;
    const auto* content = u->update.find("content");
    if (!content || !content->is_object())
        return std::u32string();
    const auto* t = content->find("text");
    if (!t || !t->is_string())
        return std::u32string();
    return text::decode_lossy(t->as_string());
}

std::vector<Message> messages(const std::vector<std::pair<std::int64_t, std::optional<dom::JournalBody>>>& entries) {
    std::vector<Message> out;
    bool in_chunks = false;
    for (const auto& [seq, body] : entries) {
        if (body) {
            if (const auto* p = std::get_if<dom::journal::UserPrompt>(&*body)) {
                out.push_back({prompt_text(*p), dom::ChatSearchField::User, {{0, seq}}});
                in_chunks = false;
                continue;
            }
            if (auto chunk = chunk_text(*body)) {
                if (in_chunks) {
                    auto& m = out.back();
                    m.spans.push_back({m.chars.size(), seq});
                    m.chars += *chunk;
                } else {
                    out.push_back({std::move(*chunk), dom::ChatSearchField::Agent, {{0, seq}}});
                    in_chunks = true;
                }
                continue;
            }
        }
        in_chunks = false;
    }
    return out;
}

} // namespace

dom::ChatSearchPage search(app::App& app, std::string_view query, std::uint32_t offset, std::uint32_t limit) {
    auto q = fold_text(query);
    if (q.empty())
        throw std::invalid_argument("the search query is empty");
    auto chats = app.store.all<dom::AgentSession>(store::Table::Sessions);
    std::vector<const dom::AgentSession*> kept;
    for (const auto& c : chats)
        if (!c.workspaceId || (!c.scheduleId && !c.friend_))
            kept.push_back(&c);
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto* a, const auto* b) { return a->lastActivityAt > b->lastActivityAt; });

    const std::uint64_t end = std::uint64_t(offset) + limit;
    std::vector<dom::ChatSearchHit> hits;
    for (const auto* chat : kept) {
        if (hits.size() > end)
            break;
        if (find_folded(fold_text(chat->title), q) != std::u32string::npos)
            hits.push_back({chat->id, chat->workspaceId, dom::ChatSearchField::Title, std::nullopt, chat->title});
        for (const auto& m : messages(app.store.journal_texts(chat->id))) {
            std::size_t j = find_folded(fold_text(m.chars), q);
            if (j == std::u32string::npos)
                continue;
            std::int64_t seq = m.spans.front().seq;
            for (const auto& s : m.spans)
                if (s.offset <= j)
                    seq = s.seq;
            hits.push_back({chat->id, chat->workspaceId, m.kind, seq, dom::search_snippet(text::encode(m.chars), j)});
        }
    }
    return dom::search_page(std::move(hits), offset, limit);
}

} // namespace mgd::search
