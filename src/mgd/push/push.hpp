#pragma once
// Push notifications to the paired phones, handed to the relay, which delivers them. A chat that
// needs input, finished or failed also leaves an alert for the live activity.

#include <optional>
#include <string>
#include <vector>

#include "mg_proto/domain/host.hpp"
#include "mg_proto/domain/session.hpp"
#include "mgd/app/app.hpp"

namespace mgd::push {

struct Message {
    std::string title;
    std::string body;
    std::optional<std::string> workspace_id;
    std::optional<std::string> chat_id;
};

// The title and body of a chat's push; none when the chat's change is not pushed.
struct Composed {
    std::string title;
    std::string body;
};
std::optional<Composed> compose(app::App& app, const mg_proto::domain::AgentSession& chat, app::ChatAlertKind kind);

void send(app::App& app, const mg_proto::domain::AgentSession& chat, app::ChatAlertKind kind);
// With `chat_push`, phones that follow chats through their live activity are left out.
void notify_some(app::App& app, const Message& message, bool chat_push);

// The registrations the message goes to, in device order.
std::vector<mg_proto::domain::PushRegistration> push_registrations(const std::vector<mg_proto::domain::Device>& devices,
                                                                   bool chat_push);

} // namespace mgd::push
