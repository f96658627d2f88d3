/*
 * Condenses a chat's journal into the list of messages another chat is given. context() walks the
 * entries once: a prompt becomes one user message of its joined texts and loaded attachments, and
 * agent text chunks grow the agent message at the end of the list. Forks carried by a prompt are
 * spliced in as messages of their own. A flag remembers whether the previous entry was a chunk,
 * which decides where paragraphs break.
 */
#include "mgd/agents/fork.hpp"

#include <variant>
#include <vector>

#include "mg_proto/domain/attachment.hpp"
#include "mg_proto/domain/journal.hpp"
#include "mgd/app/app.hpp"
#include "mgd/attachments/uploads.hpp"
#include "mgd/friends/mentions.hpp"
#include "mgd/panels/events.hpp"

namespace mgd::agents::fork {

namespace dom = mg_proto::domain;
namespace json = mg_proto::json;
using store::Table;

namespace {

// The hint that stands for a friend mention.
std::string mention_text(const dom::prompt::FriendMention& m) { return friends::mentions::text(m.handle, m.projects); }

std::string join(const std::vector<std::string>& parts) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i)
            out += "\n\n";
        out += parts[i];
    }
    return out;
}

// The text of an agent message chunk, none for any other update (subagents' included).
std::optional<std::string> agent_chunk(const json::Value& update) {
    if (update.find(dom::subagent_marker))
        return std::nullopt;
    const auto* kind = update.find("sessionUpdate");
    if (!kind || !kind->is_string() || kind->as_string() != "agent_message_chunk")
        return std::nullopt;
    const auto* content = update.find("content");
    const auto* text = content ? content->find("text") : nullptr;
    // A chunk without readable text still counts as a chunk, with empty text, so it does not break
    // the run of chunks around it.
    return text && text->is_string() ? text->as_string() : std::string();
}

} // namespace

dom::ForkContext context(app::App& app, std::string_view chat_id, std::string_view title, std::int64_t limit) {
    dom::ForkContext ctx{std::string(chat_id), std::string(title), {}};
    auto& messages = ctx.messages;
    bool after_chunk = false;
    // Entries the writer still holds must reach the store before it is read, or the newest
    // messages would be missing.
    app.journal_writer.flush();
    for (const auto& item : app.store.journal_after(chat_id, 0)) {
        // Stopping here relies on the entries coming in rising seq.
        if (item.seq > limit)
            break;
        if (const auto* prompt = std::get_if<dom::journal::UserPrompt>(&item.body)) {
            std::vector<std::string> parts;
            std::vector<dom::Attachment> files;
            // The prompt's own message is added after this loop, so a fork's messages come before
            // it wherever the fork stands in the content.
            for (const auto& part : prompt->content) {
                if (const auto* t = std::get_if<dom::prompt::Text>(&part))
                    parts.push_back(t->text);
                else if (const auto* id = attachments::attachment_id(part))
                    files.push_back(app.store.require<dom::Attachment>(Table::Attachments, *id));
                else if (const auto* k = std::get_if<dom::prompt::Fork>(&part))
                    messages.insert(messages.end(), k->fork.messages.begin(), k->fork.messages.end());
                else if (const auto* p = std::get_if<dom::prompt::PanelEvent>(&part))
                    parts.push_back(panels::event_text(p->event));
                else if (const auto* m = std::get_if<dom::prompt::FriendMention>(&part))
                    parts.push_back(mention_text(*m));
            }
            // A prompt that held just a fork adds no empty user message.
            if (!parts.empty() || !files.empty())
                messages.push_back(dom::ForkMessage{dom::ForkRole::User, join(parts), std::move(files)});
            after_chunk = false;
            continue;
        }
        const auto* update = std::get_if<dom::journal::Update>(&item.body);
        auto chunk = update ? agent_chunk(update->update) : std::nullopt;
        // Other entries, such as tool calls, add no text but end the run of chunks.
        if (!chunk) {
            after_chunk = false;
            continue;
        }
        // The chunks "Hel" and "lo", a tool call, then "Done" become one agent message: "Hello", a
        // blank line, "Done".
        if (!messages.empty() && messages.back().role == dom::ForkRole::Agent) {
            if (!after_chunk)
                messages.back().text += "\n\n";
            messages.back().text += *chunk;
        } else {
            messages.push_back(dom::ForkMessage{dom::ForkRole::Agent, std::move(*chunk), {}});
        }
        after_chunk = true;
    }
    return ctx;
}

} // namespace mgd::agents::fork
