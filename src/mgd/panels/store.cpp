/*
 * Keeps agent panels in the store and announces what happens to them. Most edits run through
 * change(), which loads the panel, checks the version, edits and saves while holding the lock for
 * that id; patch() follows the same path with its steps in another order. load() and save() take
 * no lock themselves, so whoever pairs them to edit a panel must hold it. The locks are not
 * recursive: an edit callback must not call back into change(), patch() or remove(), not even for
 * another panel, whose id may share the slot.
 */
#include "mgd/panels/store.hpp"

#include <array>
#include <cmath>
#include <mutex>
#include <stdexcept>

#include "mg_proto/domain/project.hpp"
#include "mg_proto/domain/session.hpp"
#include "mg_proto/domain/workspace.hpp"
#include "mg_proto/json/error.hpp"
#include "mg_proto/json/quote.hpp"
#include "mgd/app/app.hpp"
#include "mgd/panels/body.hpp"

namespace mgd::panels {

namespace dom = mg_proto::domain;
namespace pnl = mg_proto::panel;
using store::Table;

namespace {

// One lock per panel id (a fixed set keyed by the id's hash), held from load to save. Never two
// at once, so the shared slots cannot deadlock.
std::mutex& panel_lock(std::string_view id) {
    // Two ids that hash to the same slot only wait for each other; the set never grows with the
    // number of panels.
    static std::array<std::mutex, 64> locks;
    return locks[std::hash<std::string_view>{}(id) % locks.size()];
}

// Shows whole numbers without a fraction: "2.0" becomes "2", while "1.5" stays.
std::string number_text(double d) {
    std::string s = mg_proto::json::display_float(d);
    if (s.ends_with(".0"))
        s.resize(s.size() - 2);
    return s;
}

void check_glance(const pnl::GlanceSummary& g) {
    if (g.items.size() > 3)
        throw std::runtime_error("a glance summary holds at most 3 items, got " + std::to_string(g.items.size()));
    // The range test is negated as a whole so that NaN, which fails every comparison, is refused
    // too. Both 0 and 1 pass.
    if (g.progress && !(*g.progress >= 0 && *g.progress <= 1))
        throw std::runtime_error("glance progress must be 0 to 1, got " + number_text(*g.progress));
}

// Counts bytes, not characters, so text outside ASCII reaches the limit sooner.
void check_text(const char* what, const std::string& text) {
    if (text.size() > max_text_bytes)
        throw std::runtime_error(std::string("a panel's ") + what + " is at most " + std::to_string(max_text_bytes) +
                                 " bytes, not " + std::to_string(text.size()));
}

// Without an expected version the edit applies to whatever is stored. With one, a caller that read
// version 4 is refused once the panel is at 5. The answer only holds while the panel's lock is
// held.
void check_version(const AgentPanel& p, std::optional<std::uint64_t> expected) {
    if (expected && *expected != p.version)
        throw std::runtime_error("panel " + p.id + " is at version " + std::to_string(p.version) + ", not " +
                                 std::to_string(*expected) + "; get it again and reapply the change");
}

bool same_scope(const pnl::PanelScope& a, const pnl::PanelScope& b) { return a == b; }

} // namespace

AgentPanel load(app::App& app, std::string_view panel_id) {
    return app.store.require<AgentPanel>(Table::Panels, panel_id);
}

// Works on the caller's object, so what callers return carries the same version and time as the
// stored panel. The write precedes the broadcast: if it throws, no event goes out.
void save(app::App& app, AgentPanel& panel) {
    panel.version += 1;
    panel.updatedAt = store::now();
    app.store.put(Table::Panels, panel.id, panel);
    app.emit(core::events::make("panelChanged", panel));
}

AgentPanel change(app::App& app, std::string_view panel_id, std::optional<std::uint64_t> expected_version,
                  const std::function<void(AgentPanel&)>& edit) {
    std::lock_guard hold(panel_lock(panel_id));
    AgentPanel panel = load(app, panel_id);
    check_version(panel, expected_version);
    edit(panel);
    save(app, panel);
    return panel;
}

// Throws when the chat, workspace or project does not exist; a scope of any other kind has nothing
// to look up and passes.
void require_scope(app::App& app, const pnl::PanelScope& scope) {
    if (const auto* c = std::get_if<pnl::ChatScope>(&scope))
        app.store.require<dom::AgentSession>(Table::Sessions, c->sessionId);
    else if (const auto* w = std::get_if<pnl::WorkspaceScope>(&scope))
        app.store.require<dom::Workspace>(Table::Workspaces, w->workspaceId);
    else if (const auto* p = std::get_if<pnl::ProjectScope>(&scope))
        app.store.require<dom::Project>(Table::Projects, p->projectId);
}

// All checks run before anything is stored. No lock is taken, since the id is made here and no
// other caller can know it yet.
AgentPanel create(app::App& app, const pnl::NewPanel& n) {
    check_text("title", n.title);
    check_text("purpose", n.purpose);
    require_scope(app, n.scope);
    if (n.ownerSessionId)
        app.store.require<dom::AgentSession>(Table::Sessions, *n.ownerSessionId);
    validate(app, n.body);
    if (n.glanceSummary)
        check_glance(*n.glanceSummary);
    AgentPanel p;
    p.id = store::new_id();
    p.scope = n.scope;
    p.title = n.title;
    p.symbol = n.symbol;
    p.purpose = n.purpose;
    p.ownerSessionId = n.ownerSessionId;
    p.body = n.body;
    p.pinned = n.pinned;
    p.glance = n.glance;
    p.glanceSummary = n.glanceSummary;
    p.createdAt = store::now();
    p.updatedAt = p.createdAt;
    // Set directly instead of through save(), which would raise the number and stamp updatedAt a
    // second time.
    p.version = 1;
    app.store.put(Table::Panels, p.id, p);
    app.emit(core::events::make("panelChanged", p));
    return p;
}

AgentPanel update(app::App& app, std::string_view panel_id, std::optional<std::uint64_t> expected_version,
                  const pnl::PanelUpdate& u) {
    // These checks need only the update itself, so they run before the lock is taken, and their
    // errors come ahead of a version conflict.
    if (u.title)
        check_text("title", *u.title);
    if (u.purpose)
        check_text("purpose", *u.purpose);
    if (u.body)
        validate(app, *u.body);
    if (u.glanceSummary)
        check_glance(*u.glanceSummary);
    // An absent field leaves the stored one alone, so this cannot clear a symbol or glance
    // summary. An update with no fields still raises the version.
    return change(app, panel_id, expected_version, [&](AgentPanel& p) {
        if (u.title)
            p.title = *u.title;
        if (u.symbol)
            p.symbol = u.symbol;
        if (u.purpose)
            p.purpose = *u.purpose;
        if (u.body)
            p.body = *u.body;
        if (u.glanceSummary)
            p.glanceSummary = u.glanceSummary;
    });
}

AgentPanel patch(app::App& app, std::string_view panel_id, std::optional<std::uint64_t> expected_version,
                 const std::vector<pnl::PanelPatchOp>& ops) {
    // Operations and validation come before the version check, so their errors are the ones seen;
    // the lock makes the check and the write one step.
    std::lock_guard hold(panel_lock(panel_id));
    AgentPanel panel = load(app, panel_id);
    // Each operation sees the result of those before it, and only the final body is validated: an
    // insertion may exceed the size limit if a later removal brings it back under.
    pnl::PanelNode body = panel.body;
    for (const auto& op : ops)
        apply(body, op);
    validate(app, body);
    check_version(panel, expected_version);
    panel.body = std::move(body);
    save(app, panel);
    return panel;
}

// Replaces any former owner. Events still waiting on the panel stay there and go to the new chat.
AgentPanel adopt(app::App& app, std::string_view panel_id, const std::string& chat_id) {
    app.store.require<dom::AgentSession>(Table::Sessions, chat_id);
    return change(app, panel_id, std::nullopt, [&](AgentPanel& p) { p.ownerSessionId = chat_id; });
}

AgentPanel pin(app::App& app, std::string_view panel_id, bool pinned) {
    return change(app, panel_id, std::nullopt, [&](AgentPanel& p) { p.pinned = pinned; });
}

AgentPanel glance(app::App& app, std::string_view panel_id, bool glance) {
    return change(app, panel_id, std::nullopt, [&](AgentPanel& p) { p.glance = glance; });
}

AgentPanel set_scope(app::App& app, std::string_view panel_id, const pnl::PanelScope& scope) {
    require_scope(app, scope);
    return change(app, panel_id, std::nullopt, [&](AgentPanel& p) { p.scope = scope; });
}

void remove(app::App& app, std::string_view panel_id) {
    {
        std::lock_guard hold(panel_lock(panel_id));
        // Called only for its exception when the panel does not exist, so no removal is announced
        // for an unknown id.
        load(app, panel_id);
        app.store.remove(Table::Panels, panel_id);
    }
    app.emit(core::events::Event{"panelRemoved", mg_proto::json::Value::object({{"panelId", std::string(panel_id)}})});
}

std::vector<AgentPanel> all(app::App& app) { return app.store.all<AgentPanel>(Table::Panels); }

// all() returns a list of its own, so removing panels does not disturb the loop. No lock is held
// here, as remove() takes one for each panel.
void remove_scoped(app::App& app, const pnl::PanelScope& scope) {
    for (const auto& p : all(app))
        if (same_scope(p.scope, scope))
            remove(app, p.id);
}

// The panels outlive the chat and keep their waiting events; act() goes on queueing on a panel
// without an owner.
void release_owner(app::App& app, std::string_view chat_id) {
    for (const auto& p : all(app))
        if (p.ownerSessionId && *p.ownerSessionId == chat_id)
            change(app, p.id, std::nullopt, [](AgentPanel& panel) { panel.ownerSessionId.reset(); });
}

} // namespace mgd::panels
