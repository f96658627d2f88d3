/*
 * Builds the kinds of prompt turn a chat can send and chooses what each shows in the journal. The
 * factories differ in the optional fields they fill, and later code branches on those: a label
 * marks a turn the user did not write, while `cron`, `reports` and `resent` steer what happens
 * when the turn ends. Labelled turns are made by one helper, so is_user is false for them even if
 * the label is empty.
 */
#include "mgd/agents/session/turn.hpp"

#include <algorithm>

#include "mgd/agents/resume/notice.hpp"
#include "mgd/store/store.hpp"

namespace mgd::agents::session {

Turn Turn::user(std::string id, Contents content) {
    Turn t;
    t.id = std::move(id);
    t.content = std::move(content);
    return t;
}

namespace {
Turn labelled(Contents content, std::string label) {
    Turn t;
    t.id = store::new_id();
    t.content = std::move(content);
    t.label = std::move(label);
    return t;
}
} // namespace

Turn Turn::resumed(const std::vector<std::string>& texts) {
    return labelled(text_blocks(texts), "Continuing after a host restart.");
}

Turn Turn::automatic(Contents content, std::string label) { return labelled(std::move(content), std::move(label)); }

Turn Turn::reporting(std::string id, Contents content, std::vector<std::vector<std::string>> reports,
                     std::string label) {
    Turn t = labelled(std::move(content), std::move(label));
    // Replaces the fresh id drawn by labelled, so the turn goes by the id its caller knows.
    t.id = std::move(id);
    t.reports = std::move(reports);
    return t;
}

Turn Turn::deleting_cron(const std::string& cron_id) {
    Turn t = labelled(text_blocks({"Delete cron job " + cron_id + " with CronDelete, then end your turn without other work."}),
                      "Cancelling cron job " + cron_id);
    t.cron = cron_id;
    return t;
}

Turn Turn::resent_after_limit(Contents content) {
    Turn t = labelled(std::move(content), "Resent after the session limit reset");
    // Handed to limit_retry::record if this turn runs into the limit as well.
    t.resent = true;
    return t;
}

dom::JournalBody Turn::journal_body(const std::string& chat_id) const {
    if (label)
        return resume::notice(*label);
    // A moved chat carries its own earlier conversation, which its journal already shows.
    dom::journal::UserPrompt prompt;
    std::copy_if(content.begin(), content.end(), std::back_inserter(prompt.content), [&](const dom::PromptContent& c) {
        const auto* fork = std::get_if<dom::prompt::Fork>(&c);
        // In chat "c1" a fork taken from "c1" is left out, while one taken from "c2" stays, as
        // does content of other kinds.
        return !fork || fork->fork.sourceSessionId != chat_id;
    });
    return prompt;
}

Contents text_blocks(const std::vector<std::string>& texts) {
    Contents out;
    out.reserve(texts.size());
    for (const auto& t : texts)
        out.emplace_back(dom::prompt::Text{t});
    return out;
}

} // namespace mgd::agents::session
