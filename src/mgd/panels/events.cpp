/*
 * Turns a user's action on a panel control into a stored state change and, unless the control is
 * local, an event for the chat that owns the panel. act() first edits the body through change()
 * and then picks the route: queue the event on the panel, or send it at once together with what
 * else waits for that chat. Waiting events live in the stored panel's pendingEvents, so each
 * queueing, taking or discarding is a saved change that raises the panel's version. deliver() is
 * the one way out to a chat, and it puts the events back when sending fails.
 */
#include "mgd/panels/events.hpp"

#include <algorithm>
#include <stdexcept>

#include "mg_proto/domain/session.hpp"
#include "mg_proto/json/error.hpp"
#include "mg_proto/json/quote.hpp"
#include "mgd/agents/manager.hpp"
#include "mgd/agents/session/command.hpp"
#include "mgd/app/app.hpp"
#include "mgd/logging/logging.hpp"
#include "mgd/panels/body.hpp"
#include "mgd/panels/store.hpp"

namespace mgd::panels {

namespace json = mg_proto::json;
namespace dom = mg_proto::domain;
namespace pnl = mg_proto::panel;
using json::quote_debug;
using pnl::PanelAction;
using pnl::PanelDelivery;
using Node = pnl::PanelNode;

namespace {

const char* action_word(PanelAction action) {
    switch (action) {
    case PanelAction::Press: return "pressed";
    case PanelAction::Toggle: return "toggled";
    case PanelAction::Submit: return "submitted";
    case PanelAction::Pick: return "picked";
    }
    // Reached only by a value outside the enumerators, since each case above returns.
    return "pressed";
}

std::runtime_error event_error(std::string message) { return std::runtime_error(std::move(message)); }

// What act() needs to know about the control once the edit is over and the panel's lock is
// released; mode picks the route of the event.
struct Acted {
    std::string label;
    PanelAction action;
    PanelDelivery mode;
};

// Checks the value and stores the control's new state in `body`.
Acted apply_action(Node& body, const std::string& node_id, const json::Value& value) {
    // Items are tried before nodes. A validated body uses an id only once across both, so the
    // order does not change which control is found.
    if (pnl::PanelListItem* item = find_item(body, node_id)) {
        // checked is optional: empty means the item has no checkbox, which differs from an
        // unticked one holding false.
        if (!item->checked)
            throw event_error("list item " + quote_debug(node_id) + " has no checkbox");
        if (!value.is_bool())
            throw event_error("a checkbox takes true or false");
        item->checked = value.as_bool();
        return {item->text, PanelAction::Toggle, item->deliver};
    }
    Node* node = find_node(body, node_id);
    if (!node)
        throw event_error("no input " + quote_debug(node_id));
    if (auto* t = std::get_if<Node::Toggle>(&node->value)) {
        if (!value.is_bool())
            throw event_error("a toggle takes true or false");
        t->on = value.as_bool();
        return {t->label, PanelAction::Toggle, t->deliver};
    }
    if (auto* p = std::get_if<Node::Picker>(&node->value)) {
        if (!value.is_string())
            throw event_error("a picker takes an option value");
        const auto& v = value.as_string();
        // Keeps the rule validate() sets for pickers, that the selection is one of the option
        // values; this path stores the body without validating it again.
        if (std::none_of(p->options.begin(), p->options.end(), [&](const auto& o) { return o.value == v; }))
            throw event_error(quote_debug(v) + " is not an option of " + quote_debug(node_id));
        p->selected = v;
        return {p->label, PanelAction::Pick, p->deliver};
    }
    if (auto* b = std::get_if<Node::Button>(&node->value)) {
        if (!value.is_null())
            throw event_error("a button press has no value");
        // A press leaves the body as it was, yet change() still saves the panel and raises its
        // version.
        return {b->title, PanelAction::Press, b->deliver};
    }
    if (auto* f = std::get_if<Node::TextField>(&node->value)) {
        if (!value.is_string())
            throw event_error("a text field takes text");
        f->value = value.as_string();
        // The event needs some label: the field's own, else its placeholder, else the node id.
        return {f->label ? *f->label : f->placeholder ? *f->placeholder : node_id, PanelAction::Submit, f->deliver};
    }
    throw event_error(quote_debug(node_id) + " is not an input");
}

// A newer event takes over the slot of the older one for the same control, so it keeps that place
// in the order instead of moving to the end.
void push_event(std::vector<pnl::PanelEvent>& pending, const pnl::PanelEvent& event) {
    auto same = std::find_if(pending.begin(), pending.end(), [&](const auto& e) { return e.nodeId == event.nodeId; });
    if (same != pending.end())
        *same = event;
    else
        pending.push_back(event);
    // Drops from the front: with 200 waiting, an event from another control makes 201 and the
    // first one goes.
    if (pending.size() > max_pending_events)
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(pending.size() - max_pending_events));
}

} // namespace

// Everything goes in as it is, newlines and quotes too: what the person typed reaches the agent
// exactly. Each event is a text block of its own, so no value can run into another event's line.
std::string event_text(const pnl::PanelEvent& event) {
    std::string out = "[mossy.gecko panel \"" + event.panelTitle + "\" (" + event.panelId + ")] The user ";
    out += action_word(event.action);
    out += " \"" + event.label + "\" (" + event.nodeId + ")";
    // A string is added raw, because to_text() would quote and escape it. Other values go in as
    // JSON, so a toggle ends in ": true", and a press, whose value is null, ends after the node
    // id.
    if (event.value.is_string())
        out += ": " + event.value.as_string();
    else if (!event.value.is_null())
        out += ": " + json::to_text(event.value);
    return out;
}

pnl::AgentPanel queue(app::App& app, std::string_view panel_id, const pnl::PanelEvent& event) {
    return change(app, panel_id, std::nullopt, [&](pnl::AgentPanel& p) { push_event(p.pendingEvents, event); });
}

std::vector<pnl::PanelEvent> take_events(app::App& app, std::string_view panel_id) {
    std::vector<pnl::PanelEvent> taken;
    // Reading and emptying happen in one change() under the panel's lock, so two callers cannot
    // both take the same event.
    change(app, panel_id, std::nullopt, [&](pnl::AgentPanel& p) { taken = std::exchange(p.pendingEvents, {}); });
    return taken;
}

std::vector<dom::PromptContent> take_owned_events(app::App& app, std::string_view chat_id) {
    std::vector<dom::PromptContent> out;
    for (const auto& p : all(app)) {
        // Panels with nothing waiting are skipped, as take_events() would save them and raise
        // their version for no gain.
        if (!p.ownerSessionId || *p.ownerSessionId != chat_id || p.pendingEvents.empty())
            continue;
        for (auto& e : take_events(app, p.id))
            out.push_back(dom::prompt::PanelEvent{std::move(e)});
    }
    return out;
}

// Each event goes back to the panel named in it, so contents gathered from several panels are
// sorted out again. Contents of other kinds are passed over.
void requeue(app::App& app, const std::vector<dom::PromptContent>& contents) {
    for (const auto& c : contents) {
        const auto* e = std::get_if<dom::prompt::PanelEvent>(&c);
        if (!e)
            continue;
        try {
            queue(app, e->event.panelId, e->event);
        } catch (const store::NotFound&) {
            // The panel went away meanwhile; its events go with it.
        }
    }
}

void deliver(app::App& app, const std::string& chat_id, std::vector<dom::PromptContent> contents) {
    try {
        app.update_session(chat_id, [](dom::AgentSession& c) {
            // A chat waiting for the user's input keeps that state; any other becomes Working.
            if (c.activity != dom::AgentActivity::NeedsInput)
                c.activity = dom::AgentActivity::Working;
        });
        // The prompt gets a copy of contents, because the handler below still needs them if send()
        // throws.
        app.sessions.send(app, chat_id, agents::session::command::Prompt{store::new_id(), contents});
    } catch (...) {
        try {
            requeue(app, contents);
        } catch (const std::exception& e) {
            logging::get("mgd::panels")->warn("panel events lost chat={} error={}", chat_id, e.what());
        }
        // The inner handler has ended by now, so this passes on the first failure and not one from
        // requeue().
        throw;
    }
}

pnl::AgentPanel act(app::App& app, std::string_view panel_id, const std::string& node_id, const json::Value& value) {
    std::optional<Acted> acted;
    // A refused value throws inside the edit, so nothing is saved and no event is made.
    auto stored = change(app, panel_id, std::nullopt, [&](pnl::AgentPanel& p) { acted = apply_action(p.body, node_id, value); });
    pnl::PanelEvent event;
    event.panelId = stored.id;
    event.panelTitle = stored.title;
    event.nodeId = node_id;
    event.label = acted->label;
    event.action = acted->action;
    event.value = acted->action == PanelAction::Press ? json::Value() : value;
    event.at = store::now();

    // The new state is already stored; a local control tells the chat nothing.
    if (acted->mode == PanelDelivery::Local)
        return stored;
    if (!stored.ownerSessionId)
        return queue(app, stored.id, event);
    auto chat = app.store.require<dom::AgentSession>(store::Table::Sessions, *stored.ownerSessionId);
    // For a busy chat, events that could wait are sent at once as well.
    bool busy = chat.activity == dom::AgentActivity::Working || chat.activity == dom::AgentActivity::NeedsInput;
    if (acted->mode == PanelDelivery::Wake || busy) {
        // Older waiting events come first and the new one last, so the agent reads this action
        // after them.
        auto contents = take_owned_events(app, chat.id);
        contents.push_back(dom::prompt::PanelEvent{event});
        deliver(app, chat.id, std::move(contents));
        // Loaded again because taking the events may have changed this panel since stored was
        // returned.
        return load(app, stored.id);
    }
    return queue(app, stored.id, event);
}

// The panel only serves to find the owner: events waiting on that chat's other panels are sent
// along.
pnl::AgentPanel send_events(app::App& app, std::string_view panel_id) {
    auto panel = load(app, panel_id);
    if (!panel.ownerSessionId)
        throw event_error("panel " + panel.id + " has no owner chat");
    auto contents = take_owned_events(app, *panel.ownerSessionId);
    if (contents.empty())
        throw event_error("panel " + panel.id + " has no pending events");
    deliver(app, *panel.ownerSessionId, std::move(contents));
    return load(app, panel_id);
}

pnl::AgentPanel discard_event(app::App& app, std::string_view panel_id, std::string_view node_id) {
    return change(app, panel_id, std::nullopt, [&](pnl::AgentPanel& p) {
        // push_event() keeps one event per control, so the first match is the only one. Throwing
        // here leaves the panel unsaved.
        auto it = std::find_if(p.pendingEvents.begin(), p.pendingEvents.end(),
                               [&](const auto& e) { return e.nodeId == node_id; });
        if (it == p.pendingEvents.end())
            throw event_error("no pending event for " + quote_debug(node_id));
        p.pendingEvents.erase(it);
    });
}

} // namespace mgd::panels
