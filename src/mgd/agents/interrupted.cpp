/*
 * Replays a chat's journal to find the last known state of each tool call and subagent, then
 * appends a closing update for those that still count as running. end_running drives this: track
 * keeps one Progress per id, in a separate map for each kind, later updates overwrite its running
 * flag, and closing builds the final update with the marker kept from the item's first mention.
 */
#include "mgd/agents/interrupted.hpp"

#include <map>
#include <string>

#include "mgd/app/app.hpp"

namespace mgd::agents::interrupted {

namespace dom = mg_proto::domain;
namespace json = mg_proto::json;

namespace {

struct Progress {
    json::Value subagent; // the marker of the update that first named the item
    // Starts true, so an item whose updates never carried a status is closed too.
    bool running = true;
};

using Items = std::map<std::string, Progress>;

const std::string* string_member(const json::Value& v, std::string_view key) {
    const auto* m = v.find(key);
    return m && m->is_string() ? &m->as_string() : nullptr;
}

Progress& track(Items& items, const std::string& id, const json::Value& update) {
    auto [it, added] = items.try_emplace(id);
    // The marker is read only when the id is new; a later update with another marker, or none,
    // does not change it.
    if (added) {
        const auto* marker = update.find(dom::subagent_marker);
        it->second.subagent = marker ? *marker : json::Value();
    }
    return it->second;
}

json::Value closing(json::Object members, const json::Value& subagent) {
    // Null means the first update had no marker, so the member is left out rather than written as
    // null.
    if (!subagent.is_null())
        members.emplace_back(std::string(dom::subagent_marker), subagent);
    return json::Value(std::move(members));
}

} // namespace

void end_running(app::App& app, std::string_view chat_id) {
    // Every tool call the agent streamed, the last ones included.
    app.journal_writer.flush();
    Items tools, subagents;
    for (const auto& item : app.store.journal_after(chat_id, 0)) {
        const auto* body = std::get_if<dom::journal::Update>(&item.body);
        if (!body)
            continue;
        const json::Value& update = body->update;
        const std::string* kind = string_member(update, "sessionUpdate");
        if (!kind)
            continue;
        if (*kind == "tool_call" || *kind == "tool_call_update") {
            const std::string* id = string_member(update, "toolCallId");
            if (!id)
                continue;
            Progress& p = track(tools, *id, update);
            // An update without a status keeps the earlier value: "pending" followed by a bare
            // update still runs. Every status but these two counts as ended, so the "failed"
            // written below is not closed again when the journal is next read.
            if (const std::string* status = string_member(update, "status"))
                p.running = *status == "in_progress" || *status == "pending";
        } else if (*kind == "subagent_spawned" || *kind == "subagent_update") {
            const std::string* id = string_member(update, "sessionId");
            if (!id)
                id = string_member(update, "subagentSessionId");
            if (!id)
                continue;
            Progress& p = track(subagents, *id, update);
            const auto* state = update.find("state");
            // The word is nested, as state.state, and without a string there the flag stays as it
            // was. Anything but "running" counts as ended, including the "idle" written below.
            if (const std::string* s = state ? string_member(*state, "state") : nullptr)
                p.running = *s == "running";
        }
    }
    for (const auto& [id, p] : tools) {
        if (!p.running)
            continue;
        app.append_journal(chat_id, dom::journal::Update{closing({{"sessionUpdate", "tool_call_update"},
                                                                  {"toolCallId", id},
                                                                  {"status", "failed"}},
                                                                 p.subagent)});
    }
    for (const auto& [id, p] : subagents) {
        if (!p.running)
            continue;
        app.append_journal(
            chat_id, dom::journal::Update{closing({{"sessionUpdate", "subagent_update"},
                                                   {"sessionId", id},
                                                   {"state", json::Value::object({{"state", "idle"},
                                                                                  {"stopReason", "cancelled"}})}},
                                                  p.subagent)});
    }
}

} // namespace mgd::agents::interrupted
