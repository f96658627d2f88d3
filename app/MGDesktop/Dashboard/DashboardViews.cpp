/*
 * Turns the host directory into what two QML views bind to: the rows of the Dashboard's items, and
 * one panel's card. Both run refresh on the same host signals, and refresh reads the directory
 * again instead of patching what changed. User actions go the other way: they start from the item
 * found and pass it to a DashboardController built on the spot, or send a request to the item's
 * host. The card also keeps its own error text, which outlives a refresh but not a change of
 * panel.
 */
#include "MGDesktop/Dashboard/DashboardViews.hpp"

#include <exception>


#include "MGDesktop/App/AppModel.hpp"
#include "MGDesktop/Dashboard/DashboardController.hpp"
#include "MGDesktop/Dashboard/DashboardModel.hpp"
#include "MGKit/Client/RequestFailure.hpp"
#include "MGKit/Panels/PanelMenu.hpp"
#include "MGKit/Panels/PanelNodesModel.hpp"
#include "MGKit/Records/Coding.hpp"
#include "MGUI/Symbols/SymbolCatalog.hpp"

namespace mgdesktop {

// ---- the sidebar card ----

namespace {
// The panels, and the chats, workspaces and projects their locations name.
std::vector<HostsWatch::Signal> dashboardSignals() {
    return {&mgkit::HostModel::panelsChanged, &mgkit::HostModel::sessionsChanged, &mgkit::HostModel::workspacesChanged,
               &mgkit::HostModel::projectsChanged, &mgkit::HostModel::infoChanged};
}
} // namespace

// The role names set the order in which refresh must fill each row's values, and itemAt reads
// hostId and panelId back by name, so a changed role has to change there too.
DashboardSection::DashboardSection(QObject* parent)
    : QObject(parent),
      rows_(new mgkit::RowList({"itemId", "hostId", "panelId", "title", "symbol", "location", "glance", "glanceValue"}, this)),
      watch_(dashboardSignals()) {
    connect(&watch_, &HostsWatch::changed, this, &DashboardSection::refresh);
}

void DashboardSection::setAppModel(AppModel* app) {
    if (app == app_) return;
    app_ = app;
    watch_.watch(app);
    refresh();
    emit appModelChanged();
}

QString DashboardSection::glanceTitle() const { return GlanceText::title; }
QString DashboardSection::glanceSymbol() const { return GlanceText::symbol; }

void DashboardSection::refresh() {
    std::vector<mgkit::RowList::Row> rows;
    if (app_)
        for (const auto& item : app_->hosts()->directory().dashboardItems()) {
            const auto& p = item.panel;
            rows.push_back({QString::fromStdString(item.id()),
                            {QString::fromStdString(item.id()), QString::fromStdString(item.host->id()), QString::fromStdString(p.id),
                             QString::fromStdString(p.title), mgui::SymbolCatalog::panelSymbol(QString::fromStdString(p.symbol.value_or(""))), item.locationTitle(), p.glance,
                             GlanceText::accessibilityValue(p.glance)}});
        }
    // Both values are computed from rows_, so they must be taken before the sync replaces it.
    // Going from 3 rows to 4 raises the height from 114 to 152 and emits changed; going from 5 to
    // 6 keeps 4 * 38 = 152 and emits nothing.
    const bool had = hasItems();
    const int height = listHeight();
    rows_->sync(std::move(rows));
    if (had != hasItems() || height != listHeight()) emit changed();
}

// Looks the item up again by the row's ids, so an action works on the panel as the directory has
// it now. A row out of range, or a panel that has left the Dashboard, gives nullopt and the
// callers do nothing.
std::optional<mgkit::DashboardItem> DashboardSection::itemAt(int row) const {
    if (!app_ || row < 0 || row >= rows_->count()) return std::nullopt;
    return app_->hosts()->directory().dashboardItem(
        {rows_->value(row, "hostId").toString().toStdString(), rows_->value(row, "panelId").toString().toStdString()});
}

void DashboardSection::open(int row) {
    if (auto item = itemAt(row)) app_->dashboard()->setPopover(item->selection());
}

QVariantList DashboardSection::menu(int row) const {
    auto item = itemAt(row);
    return item ? DashboardController(*app_).menu(*item) : QVariantList();
}

void DashboardSection::trigger(int row, const QString& id) {
    if (auto item = itemAt(row)) DashboardController(*app_).trigger(*item, id);
}

// ---- one panel's card ----

DashboardPanelCard::DashboardPanelCard(QObject* parent) : QObject(parent), watch_(dashboardSignals()) {
    connect(&watch_, &HostsWatch::changed, this, &DashboardPanelCard::refresh);
}

void DashboardPanelCard::setAppModel(AppModel* app) {
    if (app == app_) return;
    app_ = app;
    watch_.watch(app);
    refresh();
    emit appModelChanged();
}

// The ids arrive one at a time: moving from h1/p1 to h2/p2 first looks up h2/p1, so found may be
// false until the panel id follows.
void DashboardPanelCard::setHostId(const QString& id) {
    if (id == hostId_) return;
    hostId_ = id;
    error_.clear(); // another panel: another card
    refresh();
    emit appModelChanged();
}

void DashboardPanelCard::setPanelId(const QString& id) {
    if (id == panelId_) return;
    panelId_ = id;
    error_.clear();
    refresh();
    emit appModelChanged();
}

// The item stays empty until the app model and both ids are set, so QML may assign them in any
// order. changed goes out every time, as the old and new items are not compared.
void DashboardPanelCard::refresh() {
    item_.reset();
    if (app_ && !hostId_.isEmpty() && !panelId_.isEmpty())
        item_ = app_->hosts()->directory().dashboardItem({hostId_.toStdString(), panelId_.toStdString()});
    emit changed();
}

QString DashboardPanelCard::title() const { return item_ ? QString::fromStdString(item_->panel.title) : QString(); }
QString DashboardPanelCard::symbol() const { return item_ ? mgui::SymbolCatalog::panelSymbol(QString::fromStdString(item_->panel.symbol.value_or(""))) : QString(); }

QString DashboardPanelCard::location() const {
    if (!error_.isEmpty()) return error_;
    return item_ ? item_->locationTitle() : QString();
}

bool DashboardPanelCard::canGoToWorkspace() const { return item_ && DashboardController(*app_).workspaceOf(*item_); }

QString DashboardPanelCard::pinTitle() const { return mgkit::DashboardText::pinTitle(item_ && item_->panel.pinned); }
QString DashboardPanelCard::pinSymbol() const { return mgkit::DashboardText::pinSymbol(item_ && item_->panel.pinned); }
QString DashboardPanelCard::pinIdentifier() const {
    return item_ && item_->panel.pinned ? QStringLiteral("dashboard-unpin") : QStringLiteral("dashboard-pin");
}

// Stores the failure text, which is empty after a success and so clears an earlier failure. The
// card can be destroyed while the request runs, hence the guarded pointer, checked before any
// member is touched after the wait.
QCoro::Task<void> DashboardPanelCard::reporting(QCoro::Task<void> request) {
    QPointer<DashboardPanelCard> self(this);
    const QString failure = co_await mgkit::failureOf(std::move(request));
    if (!self) co_return;
    error_ = failure;
    emit changed();
}

// Not a coroutine itself: it passes on the task of reporting, or a finished one when there is no
// panel. The lambda captures nothing, so its coroutine can outlive the temporary lambda object.
QCoro::Task<void> DashboardPanelCard::togglePinned() {
    if (!item_) return []() -> QCoro::Task<void> { co_return; }();
    return reporting(item_->host->setPanelPinned(!item_->panel.pinned, item_->panel.id));
}

void DashboardPanelCard::goToWorkspace() {
    if (!item_) return;
    DashboardController c(*app_);
    if (auto w = c.workspaceOf(*item_)) c.goToWorkspace(*item_, *w);
}

void DashboardPanelCard::detach() {
    if (item_) DashboardController(*app_).detach(*item_);
}

void DashboardPanelCard::openLink(const QVariantMap& link) {
    if (!item_) return;
    // A link the panel cannot name leads nowhere.
    if (auto l = mgkit::panelLinkFrom(link)) DashboardController(*app_).openLink(*item_, *l);
}

QVariantList DashboardPanelCard::menu() const { return item_ ? DashboardController(*app_).menu(*item_) : QVariantList(); }

void DashboardPanelCard::trigger(const QString& id) {
    if (!item_) return;
    // This entry is navigation, not a host request, so the controller handles it. The others
    // bypass the controller, whose trigger would put a failure into the Dashboard's action error
    // instead of this card. An id that yields no request is ignored.
    if (id == QLatin1String("goToWorkspace")) {
        DashboardController(*app_).trigger(*item_, id);
        return;
    }
    // The shared menu's requests; the card reports them in its location line.
    if (auto request = mgkit::panelMenuRequest(*item_->host, item_->panel, std::nullopt, id.toStdString()))
        reporting(std::move(*request));
}

} // namespace mgdesktop
