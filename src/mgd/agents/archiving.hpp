#pragma once
// Automatic chat archiving: quiet chats of a workspace are archived after the user's delay
// ("archiveAfterSecs", one day while no preferences are stored) and come back when recent again;
// a workspace always keeps one visible chat, and chats archived by hand (retired) stay archived.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "mg_proto/domain/layout.hpp"
#include "mg_proto/domain/session.hpp"

namespace mgd::app {
class App;
}

namespace mgd::agents::archive {

struct Change {
    std::string chat_id;
    bool archived = false;
    friend bool operator==(const Change&, const Change&) = default;
};

struct Plan {
    std::vector<Change> changes;
    std::optional<std::int64_t> deadline; // when the next visible chat becomes old
};

// The decision of one pass over chats and layouts as stored, at `now` (ms).
Plan plan(const std::vector<mg_proto::domain::AgentSession>& chats,
          const std::vector<mg_proto::domain::Layout>& layouts, std::optional<std::uint64_t> archive_after_secs,
          std::int64_t now);

// The stored user preferences, or the defaults while none are stored.
mg_proto::domain::UserPreferences preferences(app::App& app);

// One pass: applies the plan and gives the next deadline. The first failure ends the pass.
std::optional<std::int64_t> evaluate(app::App& app);

// Each change one Store::update, then "sessionChanged"; a chat deleted meanwhile is skipped.
void apply_changes(app::App& app, const std::vector<Change>& changes);

// The task: a pass now, then after every relevant event ("sessionChanged", "sessionRemoved",
// "layoutChanged", "preferencesChanged"), a lag, or the deadline. Logs "chat archive stopped"
// and ends when a pass fails.
boost::asio::awaitable<void> run(std::shared_ptr<app::App> app);

} // namespace mgd::agents::archive
