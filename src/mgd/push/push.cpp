/*
 * Turns a change in a chat into a title and body and hands the relay one push per phone. send()
 * asks compose() for the text, stores it as a live-activity alert and passes it to notify_some(),
 * which picks the thread, filters the devices and sends the messages. When compose() gives none,
 * there is neither alert nor push.
 */
#include "mgd/push/push.hpp"

#include <fmt/format.h>

#include "mg_proto/domain/project.hpp"
#include "mg_proto/domain/workspace.hpp"
#include "mg_proto/schedule/schedule.hpp"

namespace mgd::push {

namespace dom = mg_proto::domain;
namespace sch = mg_proto::schedule;
using app::ChatAlertKind;
using store::Table;

namespace {

constexpr std::string_view separator = " \u00b7 ";

std::uint8_t number(ChatAlertKind kind) { return static_cast<std::uint8_t>(kind); }

std::string body_for(ChatAlertKind kind, const std::string& name) {
    switch (kind) {
    case ChatAlertKind::NeedsInput: return name + " needs your input";
    case ChatAlertKind::Finished: return name + " finished";
    default: return name + " stopped with an error";
    }
}

} // namespace

// A chat with a friend is pushed only for NeedsInput. Any other chat is pushed for each kind,
// except that a finished scheduled run stays quiet when its schedule has newRuns set to Read.
std::optional<Composed> compose(app::App& app, const dom::AgentSession& chat, ChatAlertKind kind) {
    if (!chat.friend_) {
        if (kind == ChatAlertKind::Finished && chat.scheduleId) {
            auto schedule = app.store.get<sch::Schedule>(Table::Schedules, *chat.scheduleId);
            if (schedule && schedule->settings.newRuns == sch::ScheduleNewRuns::Read)
                return std::nullopt;
        }
    } else if (kind != ChatAlertKind::NeedsInput) {
        return std::nullopt;
    }
    std::optional<dom::Workspace> workspace;
    std::string label;
    if (chat.workspaceId) {
        workspace = app.store.require<dom::Workspace>(Table::Workspaces, *chat.workspaceId);
        if (auto project = app.store.get<dom::Project>(Table::Projects, workspace->projectId))
            label = project->label();
    }
    std::string title;
    // The first match wins: schedule name, friend's handle, "Chats" for a chat without a
    // workspace, then the workspace. A workspace titled "Fix login" in a project labelled "web"
    // gives "Fix login · web".
    if (chat.scheduleId)
        title = app.store.require<sch::Schedule>(Table::Schedules, *chat.scheduleId).settings.name;
    else if (chat.friend_)
        title = fmt::format("@{}{}{}", chat.friend_->handle, separator, label);
    else if (!workspace)
        title = "Chats";
    else
        title = fmt::format("{}{}{}", workspace->title(), separator, label);
    auto name = chat.scheduleId ? std::string("The scheduled run") : chat.title;
    return Composed{std::move(title), body_for(kind, name)};
}

void send(app::App& app, const dom::AgentSession& chat, ChatAlertKind kind) {
    auto composed = compose(app, chat, kind);
    if (!composed)
        return;
    // Added before the push, so the alert is there even when notify_some() returns early for lack
    // of a relay link.
    app.live_activity.add_alert({composed->title, composed->body, number(kind)});
    notify_some(app, Message{composed->title, composed->body, chat.workspaceId, chat.id}, true);
}

std::vector<dom::PushRegistration> push_registrations(const std::vector<dom::Device>& devices, bool chat_push) {
    std::vector<dom::PushRegistration> out;
    for (const auto& d : devices) {
        // A live activity with neither token does not count: that phone still gets the push.
        if (chat_push && d.liveActivity && (d.liveActivity->startToken || d.liveActivity->activityTokens.agents))
            continue; // that phone follows its chats through the live activity
        if (d.push)
            out.push_back(*d.push);
    }
    return out;
}

void notify_some(app::App& app, const Message& message, bool chat_push) {
    auto link = app.relay_link();
    if (!link)
        return;
    std::string thread;
    if (message.workspace_id) {
        thread = *message.workspace_id;
    } else if (!message.chat_id) {
        thread = "friends";
    } else {
        auto chat = app.store.get<dom::AgentSession>(Table::Sessions, *message.chat_id);
        // A message with only a chat id has its chat looked up; one that is not found or belongs
        // to a workspace falls under "friends".
        thread = chat && !chat->workspaceId ? "chats" : "friends";
    }
    auto devices = app.store.all<dom::Device>(Table::Devices);
    for (auto& registration : push_registrations(devices, chat_push)) {
        dom::PushNotification n{std::move(registration), message.title, message.body,   thread,
                                app.identity.host_id, message.workspace_id, message.chat_id};
        link->send(mg_proto::relay::PushMessage{std::move(n)});
    }
}

} // namespace mgd::push
