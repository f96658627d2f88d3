#include "mgd/agents/session/untaken.hpp"

#include "mgd/agents/session/log.hpp"
#include "mgd/app/app.hpp"

namespace mgd::agents::session {

using store::Table;

namespace {

// The record and its key for the commands a restart must not lose.
std::optional<std::pair<std::string, UntakenTurn>> record_of(std::string_view chat_id, const SessionCommand& command) {
    if (const auto* p = std::get_if<command::Prompt>(&command))
        return std::pair{p->id, UntakenTurn{std::string(chat_id), p->content, std::nullopt, std::nullopt, std::nullopt}};
    if (const auto* r = std::get_if<command::Report>(&command))
        return std::pair{r->id, UntakenTurn{std::string(chat_id), r->content, r->reports, r->label, std::nullopt}};
    if (const auto* resend = std::get_if<command::ResendAfterLimit>(&command))
        return std::pair{resend->id, UntakenTurn{std::string(chat_id), resend->content, std::nullopt, std::nullopt, true}};
    return std::nullopt;
}

const std::string* id_of(const SessionCommand& command) {
    if (const auto* p = std::get_if<command::Prompt>(&command))
        return &p->id;
    if (const auto* r = std::get_if<command::Report>(&command))
        return &r->id;
    if (const auto* resend = std::get_if<command::ResendAfterLimit>(&command))
        return &resend->id;
    return nullptr;
}

void remove(app::App& app, const std::string& id) {
    try {
        app.store.remove(Table::UntakenTurns, id);
    } catch (const std::exception& e) {
        log()->error("forgetting a handed-over prompt failed prompt={} error={}", id, e.what());
    }
}

} // namespace

void keep_untaken(app::App& app, std::string_view chat_id, const SessionCommand& command) {
    if (auto record = record_of(chat_id, command))
        app.store.put(Table::UntakenTurns, record->first, record->second);
}

void forget_untaken(app::App& app, const SessionCommand& command) {
    if (const auto* id = id_of(command))
        remove(app, *id);
}

SessionCommand Untaken::command() const {
    if (turn.reports)
        return command::Report{id, turn.content, *turn.reports, turn.label.value_or("")};
    if (turn.resent.value_or(false))
        return command::ResendAfterLimit{id, turn.content};
    return command::Prompt{id, turn.content};
}

std::map<std::string, std::vector<Untaken>> untaken_turns(app::App& app) {
    std::map<std::string, std::vector<Untaken>> out;
    // The table is read in the order the commands were kept.
    for (auto& [id, text] : app.store.all_texts(Table::UntakenTurns)) {
        try {
            auto turn = mg_proto::json::from_text<UntakenTurn>(text);
            out[turn.sessionId].push_back(Untaken{id, std::move(turn)});
        } catch (const std::exception& e) {
            log()->warn("skipping a handed-over prompt that does not read prompt={} error={}", id, e.what());
            remove(app, id);
        }
    }
    return out;
}

void forget_untaken(app::App& app, const std::vector<Untaken>& kept) {
    for (const auto& k : kept)
        remove(app, k.id);
}

} // namespace mgd::agents::session
