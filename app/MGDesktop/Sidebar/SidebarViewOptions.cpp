/*
 * Turns the directory's sidebar definition and appearance into lists for the view, and the view's
 * ids back into edits. Neither is cached here: a getter reads the directory afresh, an edit
 * changes a copy and stores the whole of it, and the directory's signals come back as changed(),
 * on which the bindings read again. Without an app model the definition is the standard one and
 * storing does nothing. Saving and removing a view are coroutines, so what they use after the wait
 * is held in guarded pointers.
 */
#include "MGDesktop/Sidebar/SidebarViewOptions.hpp"

#include "MGDesktop/App/AppModel.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace mgdesktop {

namespace {

using mgkit::qs;
namespace json = mg_proto::json;

// The enum's text serves as the id the view sees; named() is the way back, and its callers change
// nothing when the text matches no value.
template <class E>
QString raw(E e) { return qs(json::enum_text(e)); }

template <class E>
std::optional<E> named(const QString& s) { return json::enum_from_text<E>(s.toStdString()); }

// Shared by switches() and setSwitch(), so the "status-" ids offered and the ids understood stay
// the same set.
const mgkit::WorkspaceStatus lanes[] = {mgkit::WorkspaceStatus::Doing, mgkit::WorkspaceStatus::Review,
                                        mgkit::WorkspaceStatus::Done};

} // namespace

// Drops the connections to the former model's directory before following the new one; a null model
// only disconnects and announces the change.
void SidebarViewOptions::setAppModel(AppModel* app) {
    if (app == app_) return;
    for (auto& c : connections_) disconnect(c);
    connections_.clear();
    app_ = app;
    if (app_) {
        auto& d = app_->hosts()->directory();
        connections_.push_back(connect(&d, &mgkit::HostDirectory::sidebarDefinitionChanged, this, &SidebarViewOptions::changed));
        connections_.push_back(connect(&d, &mgkit::HostDirectory::sidebarAppearanceChanged, this, &SidebarViewOptions::changed));
        // Which host is primary can change with the set of hosts, so it is looked up again at each
        // hostsChanged. The signal goes out even without a primary host, so that the saved views
        // are read again then too.
        auto watch = [this] {
            if (auto* h = app_ ? app_->hosts()->directory().primaryHost() : nullptr)
                connections_.push_back(connect(h, &mgkit::HostModel::viewsChanged, this, &SidebarViewOptions::changed));
            emit changed();
        };
        connections_.push_back(connect(&d, &mgkit::HostDirectory::hostsChanged, this, watch));
        // Covers a primary host that is already there, for which no hostsChanged may follow.
        watch();
    }
    emit changed();
}

mgkit::SidebarDefinition SidebarViewOptions::definition() const {
    return app_ ? app_->hosts()->directory().definition() : mgkit::SidebarDefinition::standard();
}

void SidebarViewOptions::store(const mgkit::SidebarDefinition& d) {
    if (app_) app_->hosts()->directory().setSidebarDefinition(d.encode());
}

void SidebarViewOptions::store(const mgkit::SidebarAppearance& a) {
    if (app_) app_->hosts()->directory().setSidebarAppearance(a.encode());
}

QVariantList SidebarViewOptions::levels() const {
    QVariantList out;
    const auto d = definition();
    // The place in levelKeys, the same array keys() lists. A key that is not in it gives the
    // array's length, one past the last place.
    const auto keyIndex = [](mgkit::GroupKey k) {
        return static_cast<int>(std::find(std::begin(mgkit::levelKeys), std::end(mgkit::levelKeys), k) - std::begin(mgkit::levelKeys));
    };
    for (const auto& l : d.levels)
        out << QVariantMap{{"id", qs(l.id)},
                           {"keyIndex", keyIndex(l.key)},
                           {"orderIndex", static_cast<int>(l.order)},
                           {"key", raw(l.key)},
                           {"keyTitle", mgkit::title(l.key)},
                           {"order", raw(l.order)},
                           {"orderTitle", mgkit::title(l.order)},
                           {"canMoveUp", d.canMoveLevel(l.id, -1)},
                           {"canMoveDown", d.canMoveLevel(l.id, 1)},
                           {"dragged", !draggedLevel_.isEmpty() && qs(l.id) == draggedLevel_}};
    return out;
}

QVariantList SidebarViewOptions::keys() const {
    QVariantList out;
    for (auto k : mgkit::levelKeys) out << QVariantMap{{"id", raw(k)}, {"title", mgkit::title(k)}};
    return out;
}

// levels() sends the enum's numeric value as `orderIndex`, so this list has to keep the order of
// the enum's values. The same holds for itemOrders() and itemOrderIndex().
QVariantList SidebarViewOptions::orders() const {
    QVariantList out;
    for (auto o : {mgkit::GroupOrder::natural, mgkit::GroupOrder::name, mgkit::GroupOrder::recent})
        out << QVariantMap{{"id", raw(o)}, {"title", mgkit::title(o)}};
    return out;
}

QVariantList SidebarViewOptions::itemOrders() const {
    QVariantList out;
    for (auto o : {mgkit::ItemOrder::manual, mgkit::ItemOrder::recent, mgkit::ItemOrder::name, mgkit::ItemOrder::created})
        out << QVariantMap{{"id", raw(o)}, {"title", mgkit::title(o)}};
    return out;
}

QString SidebarViewOptions::itemOrder() const { return raw(definition().itemOrder); }

int SidebarViewOptions::itemOrderIndex() const { return static_cast<int>(definition().itemOrder); }

void SidebarViewOptions::setItemOrder(const QString& order) {
    auto o = named<mgkit::ItemOrder>(order);
    if (!o) return;
    auto d = definition();
    d.itemOrder = *o;
    store(d);
}

// The ids given here are the ones setSwitch() takes apart again; a new switch needs a branch there
// and, for its section, one of the titles in sections().
QVariantList SidebarViewOptions::switches() const {
    const auto d = definition();
    const auto a = app_ ? app_->hosts()->directory().appearance() : mgkit::SidebarAppearance{};
    QVariantList out;
    // `setting`: the searchable setting the switch belongs to, flashed when search opens it.
    // `section`: the editor's section that shows it; `objectName`: the switch's identifier.
    auto add = [&](const QString& id, const QString& title, bool on, const QString& setting, const char* section) {
        out << QVariantMap{{"id", id},          {"title", title},     {"on", on},
                           {"setting", setting}, {"section", section}, {"objectName", id == "tabsInTree" ? "tabs-in-tree-toggle" : id}};
    };
    add("pinnedFirst", "Pinned first", d.pinnedFirst, "pinnedFirst", "Workspaces");
    add("hideMainCheckouts", "Hide main checkouts", d.filter.hideMainCheckouts, "hideMainCheckouts", "Workspaces");
    add("tabsInTree", "Show chats and panels in tree", d.showsTabsInTree, "tabsInTree", "Workspaces");
    add("row-info-host", "Host", a.shows(mgkit::RowInfo::host), "rowInfo.host", "Show on workspaces");
    add("row-info-unity", "Unity status", a.shows(mgkit::RowInfo::unity), "rowInfo.unity", "Show on workspaces");
    for (auto k : mgkit::allFolderKinds)
        add("folders-" + qs(mgkit::id(k)), mgkit::title(k), a.shows(k), "folders." + qs(mgkit::id(k)), "Folders");
    for (auto lane : lanes) add("status-" + raw(lane), mgkit::title(lane), d.shows(lane), "showStatuses", "Show statuses");
    return out;
}

// Sorts the switches into sections by comparing title texts. A switch whose section is not in this
// list appears in none, while a listed section appears even when it has no switches.
QVariantList SidebarViewOptions::sections() const {
    const auto all = switches();
    QVariantList out;
    for (const char* title : {"Workspaces", "Show on workspaces", "Folders", "Show statuses"}) {
        QVariantList members;
        for (const auto& s : all)
            if (s.toMap().value("section") == title) members << s;
        const QString t = QString::fromLatin1(title);
        out << QVariantMap{{"title", t},
                           {"setting", t == "Show statuses" ? "showStatuses" : ""},
                           {"sortPicker", t == "Workspaces"},
                           {"switches", members}};
    }
    return out;
}

// Tries the definition's switches first, then those of the appearance; an id that matches nothing
// stores nothing. In `return x = on, store(d)` the assignment is done before the store.
void SidebarViewOptions::setSwitch(const QString& id, bool on) {
    auto d = definition();
    if (id == "pinnedFirst") return d.pinnedFirst = on, store(d);
    if (id == "hideMainCheckouts") return d.filter.hideMainCheckouts = on, store(d);
    if (id == "tabsInTree") return d.showsTabsInTree = on, store(d);
    for (auto lane : lanes)
        if (id == "status-" + raw(lane)) return d.setShows(lane, on), store(d);
    // store() copes with a missing model by itself, but the appearance is read straight from the
    // directory below.
    if (!app_) return;
    auto a = app_->hosts()->directory().appearance();
    // The appearance records what is hidden, so switching on erases and switching off inserts:
    // "row-info-host" off puts RowInfo::host into hiddenRowInfo. `hidden` refers into the copy
    // `a`, which is then stored whole.
    auto set = [&](auto& hidden, auto value) {
        if (on) hidden.erase(value);
        else hidden.insert(value);
        store(a);
    };
    if (id == "row-info-host") return set(a.hiddenRowInfo, mgkit::RowInfo::host);
    if (id == "row-info-unity") return set(a.hiddenRowInfo, mgkit::RowInfo::unity);
    for (auto k : mgkit::allFolderKinds)
        if (id == "folders-" + qs(mgkit::id(k))) return set(a.hiddenFolders, k);
}

void SidebarViewOptions::addLevel() {
    auto d = definition();
    d.addLevel();
    store(d);
}

void SidebarViewOptions::removeLevel(const QString& id) {
    auto d = definition();
    d.removeLevel(id.toStdString());
    store(d);
}

void SidebarViewOptions::setLevelKey(const QString& id, const QString& key) {
    auto d = definition();
    auto k = named<mgkit::GroupKey>(key);
    for (auto& l : d.levels)
        if (k && qs(l.id) == id) {
            // Hands the definition a changed copy of the level and returns straight away, so the
            // loop never goes on over a list the replacement may have altered.
            auto changedLevel = l;
            changedLevel.key = *k;
            d.replaceLevel(changedLevel);
            return store(d);
        }
}

void SidebarViewOptions::setLevelOrder(const QString& id, const QString& order) {
    auto d = definition();
    // An unknown order, like an unknown level id, leaves the loop without a match and nothing is
    // stored.
    auto o = named<mgkit::GroupOrder>(order);
    for (auto& l : d.levels)
        if (o && qs(l.id) == id) {
            auto changedLevel = l;
            changedLevel.order = *o;
            d.replaceLevel(changedLevel);
            return store(d);
        }
}

void SidebarViewOptions::moveLevel(const QString& id, int offset) {
    auto d = definition();
    // A move past either end is dropped here, so it causes no store; the menu's enabled flags come
    // from the same test.
    if (!d.canMoveLevel(id.toStdString(), offset)) return;
    d.moveLevel(id.toStdString(), offset);
    store(d);
}

QVariantList SidebarViewOptions::levelMenu(const QString& id) const {
    const auto d = definition();
    const auto level = id.toStdString();
    auto entry = [](const char* action, const char* title, const char* symbol, const char* name, bool enabled) {
        return QVariantMap{{"id", action}, {"title", title}, {"symbol", symbol}, {"objectName", name}, {"enabled", enabled}};
    };
    return {entry("moveUp", "Move Up", "arrow.up", "group-level-move-up", d.canMoveLevel(level, -1)),
            entry("moveDown", "Move Down", "arrow.down", "group-level-move-down", d.canMoveLevel(level, 1)),
            entry("remove", "Remove Level", "minus.circle", "group-level-remove", true)};
}

void SidebarViewOptions::performOnLevel(const QString& id, const QString& action) {
    if (action == "moveUp") moveLevel(id, -1);
    else if (action == "moveDown") moveLevel(id, 1);
    else if (action == "remove") removeLevel(id);
}

// The strict comparison keeps the earlier row on a tie: with centres 20, 60, 100 and y = 80, rows
// 1 and 2 are both 20 away and row 1 is returned. `best < 0` is tested first, so -1 is never used
// as an index.
int SidebarViewOptions::nearestRow(const std::vector<double>& centres, double y) {
    int best = -1;
    for (std::size_t p = 0; p < centres.size(); ++p)
        if (best < 0 || std::abs(y - centres[p]) < std::abs(y - centres[static_cast<std::size_t>(best)])) best = static_cast<int>(p);
    return best;
}

void SidebarViewOptions::dragLevel(const QString& id, double y, const QVariantList& rowCentres) {
    // Marks the row once, at the first movement of a drag, even if no level changes place yet.
    if (draggedLevel_ != id) {
        draggedLevel_ = id;
        emit changed();
    }
    auto d = definition();
    const auto from = std::find_if(d.levels.begin(), d.levels.end(), [&](const auto& l) { return qs(l.id) == id; });
    // The rows' centres stand for the levels as they are now; a stale list moves nothing.
    if (from == d.levels.end() || rowCentres.size() != static_cast<qsizetype>(d.levels.size())) return;
    std::vector<double> centres;
    for (const auto& c : rowCentres) centres.push_back(c.toDouble());
    // The level was found and the counts agree, so there is at least one centre and nearestRow()
    // cannot return -1.
    const auto to = d.levels.begin() + nearestRow(centres, y);
    if (to == from) return;
    // Shifts the levels in between by one place instead of swapping two. From A B C D, dragging D
    // to place 1 gives A D B C, and dragging A to place 2 gives B C A D.
    if (to < from) std::rotate(to, from, from + 1);
    else std::rotate(from, from + 1, to + 1);
    store(d);
}

// The order was stored while dragging, so only the mark is cleared here.
void SidebarViewOptions::endLevelDrag() {
    if (draggedLevel_.isEmpty()) return;
    draggedLevel_.clear();
    emit changed();
}

QVariantList SidebarViewOptions::savedViews() const {
    QVariantList out;
    if (app_)
        for (const auto& v : app_->hosts()->directory().savedViews())
            out << QVariantMap{{"id", qs(v.id)}, {"name", qs(v.name)}, {"identifier", "saved-view-" + qs(v.name)}};
    return out;
}

void SidebarViewOptions::setNewViewName(const QString& name) {
    if (name == newViewName_) return;
    newViewName_ = name;
    emit changed();
}

// canSave() is false while a save runs, so a second call during the request starts nothing. It
// also rules out a name of blanks only.
void SidebarViewOptions::saveView() {
    if (!canSave() || !app_) return;
    save(newViewName_.trimmed());
}

// Takes the name by value because the coroutine outlives the call. saveView() has checked that
// there is an app model, and `saving_` is set before the first wait so that the button is disabled
// at once.
QCoro::Task<void> SidebarViewOptions::save(QString name) {
    QPointer<SidebarViewOptions> self = this;
    QPointer<AppModel> app = app_;
    saving_ = true;
    emit changed();
    try {
        co_await app_->hosts()->directory().saveCurrentView(name.toStdString());
        // Only a view the host took clears its name.
        if (self && self->newViewName_.trimmed() == name) self->newViewName_.clear();
    } catch (const std::exception& e) {
        if (app) app->setCommandError(QStringLiteral("Could not save the view: ") + QString::fromUtf8(e.what()));
    }
    // Reached after success and failure alike, so `saving_` does not stay set; members are touched
    // through `self`, since the object may be gone by now.
    if (!self) co_return;
    self->saving_ = false;
    emit self->changed();
}

void SidebarViewOptions::applyView(const QString& id) {
    if (!app_) return;
    auto& d = app_->hosts()->directory();
    for (const auto& v : d.savedViews())
        if (qs(v.id) == id) return d.apply(v);
}

void SidebarViewOptions::removeView(const QString& id) {
    if (!app_) return;
    for (const auto& v : app_->hosts()->directory().savedViews())
        if (qs(v.id) == id) {
            remove(v);
            return;
        }
}

// The record is passed by value, since the caller's loop variable is gone once this waits. Nothing
// of this object is used after the wait, so only the app model is guarded.
QCoro::Task<void> SidebarViewOptions::remove(mgkit::SidebarViewRecord view) {
    QPointer<AppModel> app = app_;
    try {
        co_await app_->hosts()->directory().removeView(view);
    } catch (const std::exception& e) {
        if (app) app->setCommandError(QStringLiteral("Could not remove the view: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace mgdesktop
