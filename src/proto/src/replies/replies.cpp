/*
 * Finds the agent's latest reply and the newest unanswered prompt in a journal, and puts them
 * together as one text. last_reply gathers what agent_text accepts after the last user prompt,
 * open_prompt matches prompts to their resolutions by id, and with_open_prompt appends the wording
 * from describe_prompt. The lookups into free JSON give null for a missing or mistyped value, so
 * an odd update is skipped and an odd request falls back to fixed words.
 */
#include "mg_proto/replies.hpp"

#include <set>
#include <string_view>

#include "domain/unicode_text.hpp"

namespace mg_proto::replies {

namespace {

using domain::JournalBody;
using domain::JournalItem;
namespace journal = domain::journal;

// at hands out references to this shared null, so lookups can be chained, as in at(at(v, "a"),
// "b"), with no check between the steps.
const json::Value null_value;

// Free JSON lookups: a missing key or a non-object gives null. A repeated key counts by its last value.
const json::Value& at(const json::Value& v, std::string_view key) {
    if (!v.is_object()) return null_value;
    const json::Value* found = &null_value;
    for (const auto& m : v.as_object())
        if (m.key == key) found = &m.value;
    return *found;
}

const std::string* string_at(const json::Value& v, std::string_view key) {
    const json::Value& s = at(v, key);
    return s.is_string() ? &s.as_string() : nullptr;
}

const std::string* prompt_id(const JournalBody& body) {
    if (const auto* p = std::get_if<journal::Permission>(&body)) return &p->promptId;
    if (const auto* q = std::get_if<journal::Question>(&body)) return &q->promptId;
    if (const auto* t = std::get_if<journal::TerminalAsk>(&body)) return &t->promptId;
    return nullptr;
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out.append(sep);
        out.append(parts[i]);
    }
    return out;
}

} // namespace

std::optional<std::string> agent_text(const JournalItem& item) {
    const auto* update = std::get_if<journal::Update>(&item.body);
    if (!update) return std::nullopt;
    const std::string* kind = string_at(update->update, "sessionUpdate");
    if (!kind || *kind != "agent_message_chunk") return std::nullopt;
    // An update with a non-null subagent marker is left out, so its text does not mix into the
    // reply.
    if (!at(update->update, domain::subagent_marker).is_null()) return std::nullopt;
    const std::string* text = string_at(at(update->update, "content"), "text");
    if (!text) return std::nullopt;
    return *text;
}

std::string last_reply(std::span<const JournalItem> items) {
    std::size_t from = 0;
    // The test runs before the decrement, so the unsigned index stops at 0 without wrapping. With
    // no user prompt, from stays 0 and the whole span counts.
    for (std::size_t i = items.size(); i-- > 0;) {
        if (std::holds_alternative<journal::UserPrompt>(items[i].body)) {
            from = i + 1;
            break;
        }
    }
    std::vector<std::string> turns;
    std::string turn;
    auto close_turn = [&] {
        // A turn without text adds nothing, so two ends in a row leave no blank gap in the joined
        // reply.
        if (!turn.empty()) turns.push_back(std::move(turn));
        turn.clear();
    };
    for (std::size_t i = from; i < items.size(); ++i) {
        if (std::holds_alternative<journal::TurnEnded>(items[i].body)) {
            close_turn();
            continue;
        }
        if (auto text = agent_text(items[i])) turn.append(*text);
    }
    // The last turn may have no TurnEnded yet, so its text is taken here. Chunks "a" and "b", an
    // end, then "c" give "ab", a blank line and "c".
    close_turn();
    return join(turns, "\n\n");
}

std::optional<OpenPrompt> open_prompt(std::span<const JournalItem> items) {
    // Resolved ids are gathered from the whole span before the search, so a resolution counts
    // wherever it stands.
    std::set<std::string, std::less<>> resolved;
    for (const auto& item : items)
        if (const auto* r = std::get_if<journal::PromptResolved>(&item.body)) resolved.insert(r->promptId);
    // Walks from the back, so with several unresolved prompts the newest wins.
    for (std::size_t i = items.size(); i-- > 0;) {
        const std::string* id = prompt_id(items[i].body);
        if (id && !resolved.contains(*id)) return OpenPrompt{*id, items[i].body};
    }
    return std::nullopt;
}

std::string describe_prompt(const JournalBody& body) {
    std::string summary;
    std::vector<std::string> options;
    if (const auto* p = std::get_if<journal::Permission>(&body)) {
        const std::string* title = string_at(at(p->request, "toolCall"), "title");
        summary = "Permission: " + (title ? *title : std::string("tool call"));
        const json::Value& list = at(p->request, "options");
        if (list.is_array())
            for (const auto& option : list.as_array())
                if (const std::string* name = string_at(option, "name")) options.push_back(*name);
    } else if (const auto* q = std::get_if<journal::Question>(&body)) {
        const std::string* message = string_at(q->request, "message");
        summary = message ? *message : std::string("Question");
        const json::Value& properties = at(at(q->request, "requestedSchema"), "properties");
        // The "oneOf" titles of all properties go into one flat list; a property without such an
        // array, such as a free text field, adds no option.
        if (properties.is_object())
            for (const auto& property : properties.as_object()) {
                const json::Value& one_of = at(property.value, "oneOf");
                if (!one_of.is_array()) continue;
                for (const auto& entry : one_of.as_array())
                    if (const std::string* title = string_at(entry, "title")) options.push_back(*title);
            }
    } else if (const auto* t = std::get_if<journal::TerminalAsk>(&body)) {
        summary = "Run the prepared command in terminal \"" + t->title + "\": " + t->message;
        options = {"done", "cancel"};
    }
    return "[Needs input] " + summary + "\nOptions: " + join(options, " | ") +
           "\nAnswer with `mg chat answer <chat-id> <option or text>`.";
}

std::string with_open_prompt(std::span<const JournalItem> items, std::string reply) {
    auto open = open_prompt(items);
    if (!open) return reply;
    std::string composed = std::move(reply);
    composed.append("\n\n");
    composed.append(describe_prompt(open->body));
    // An empty reply would leave the text starting with the two line feeds. The trim also takes
    // leading white space off a non-empty reply, while a reply with no open prompt goes back
    // untouched.
    return std::string(domain::text::trim_start(composed));
}

std::string reply_with_open_prompt(std::span<const JournalItem> items) {
    return with_open_prompt(items, last_reply(items));
}

} // namespace mg_proto::replies
