/*
 * Keeps a Qt list model of sidebar rows in step with the host directory. Signals mark hosts as
 * stale and queue one refresh(), which reads the items of those hosts again and then either
 * patches new marks into the present rows or runs the builder and the layout anew into built_.
 * showLines() applies a lane drag to built_ to get lines_, makes a row from each line and leaves
 * it to sync() to announce the differences. patch() relies on lines_ and rows_ matching index for
 * index. A timer separately updates rows that alternate between several state marks.
 */
#include "MGKit/Sidebar/SidebarLinesModel.hpp"

#include <algorithm>
#include <iterator>
#include <set>
#include <unordered_set>

#include <QDateTime>

#include "MGKit/Directory/HostDirectory.hpp"
#include "MGKit/Model/ReduceMotion.hpp"
#include "MGKit/Sidebar/SidebarBuilder.hpp"
#include "MGKit/Sidebar/SidebarLayout.hpp"
#include "MGKit/Sidebar/SidebarMetrics.hpp"

namespace mgkit {

namespace {

QString kindName(SidebarRow::Kind k) {
    switch (k) {
    case SidebarRow::Kind::group: return QStringLiteral("group");
    case SidebarRow::Kind::section: return QStringLiteral("section");
    case SidebarRow::Kind::item: return QStringLiteral("item");
    case SidebarRow::Kind::subagent: return QStringLiteral("subagent");
    case SidebarRow::Kind::chat: return QStringLiteral("chat");
    case SidebarRow::Kind::panel: break;
    }
    return QStringLiteral("panel");
}

// Absent text becomes an empty string, since an invalid QVariant would reach QML as undefined.
QVariant optionalText(const std::optional<QString>& s) { return s ? QVariant(*s) : QVariant(QString()); }

QVariantList boolList(const std::vector<bool>& v) {
    QVariantList out;
    for (bool b : v) out << b;
    return out;
}

const QList<int> stateRoles{SidebarLinesModel::StateSymbolRole, SidebarLinesModel::StateColorRole,
                            SidebarLinesModel::StateAnimatedRole};

} // namespace

SidebarLinesModel::SidebarLinesModel(QObject* parent) : QAbstractListModel(parent) {
    reduceMotion_ = reduceMotionRequested();
    // Row building, the shown state and the timer's alignment all take the time from this one
    // function.
    clock_ = [] { return QDateTime::currentMSecsSinceEpoch(); };
    // Single shot because the waits differ: showLines() starts it for the rest of the current
    // interval and tick() for a whole one.
    cycle_.setSingleShot(true);
    connect(&cycle_, &QTimer::timeout, this, &SidebarLinesModel::tick);
}

SidebarLinesModel::~SidebarLinesModel() = default;

HostDirectory* SidebarLinesModel::directory() const { return directory_; }

void SidebarLinesModel::setDirectory(HostDirectory* directory) {
    if (directory == directory_) return;
    for (auto& c : connections_) disconnect(c);
    connections_.clear();
    directory_ = directory;
    // The cached items, read marks and settings describe the previous directory. Host ids may
    // recur in the new one, so keeping them could show another directory's items.
    itemsByHost_.clear();
    stale_.clear();
    chatsReadAt_.clear();
    settings_.reset();
    if (directory_) {
        connect(directory_, &HostDirectory::hostsChanged, this, [this] {
            // The hosts are watched again before the refresh is queued, so the refresh finds only
            // the items of hosts still listed.
            watchHosts();
            schedule();
        });
        connect(directory_, &HostDirectory::sidebarDefinitionChanged, this, &SidebarLinesModel::schedule);
        connect(directory_, &HostDirectory::sidebarAppearanceChanged, this, &SidebarLinesModel::schedule);
        connect(directory_, &HostDirectory::collapsedGroupsChanged, this, &SidebarLinesModel::schedule);
        watchHosts();
    }
    // Called directly rather than queued, so the rows already fit the new directory, or are gone
    // with a null one, when the setter returns.
    refresh();
}

// Rebuilds the per-host connections and drops the cached items of hosts no longer listed. Hosts
// that remain keep their items, so the next refresh reads only new or stale ones.
void SidebarLinesModel::watchHosts() {
    for (auto& c : connections_) disconnect(c);
    connections_.clear();
    if (!directory_) return;
    std::map<std::string, std::vector<SidebarItem>> kept;
    for (auto* h : directory_->hosts()) {
        const auto id = h->id();
        auto changed = [this, id] { hostChanged(id); };
        for (auto signal : {&HostModel::projectsChanged, &HostModel::workspacesChanged, &HostModel::foldersChanged,
                            &HostModel::panelsChanged, &HostModel::recordChanged, &HostModel::infoChanged,
                            &HostModel::layoutsChanged, &HostModel::unityStatesChanged})
            connections_.push_back(connect(h, signal, this, changed));
        // The items show only chats that name a workspace: a free chat's change reads nothing.
        connections_.push_back(connect(h, &HostModel::sessionsChanged, this, [this, h, id] {
            // A host with no recorded read counts as changed. After watchHosts() has cleared the
            // records, the first session signal may therefore cost one extra read, but no change
            // is missed.
            if (auto read = chatsReadAt_.find(id); read == chatsReadAt_.end() || read->second != h->workspaceChatsChangedAt())
                hostChanged(id);
        }));
        // The lane order lives in the preferences every host shares.
        connections_.push_back(connect(h, &HostModel::preferencesChanged, this, &SidebarLinesModel::schedule));
        if (auto it = itemsByHost_.find(id); it != itemsByHost_.end()) kept.insert(std::move(*it));
    }
    itemsByHost_ = std::move(kept);
    chatsReadAt_.clear(); // a host made anew under a known id counts its chats anew
}

void SidebarLinesModel::hostChanged(const std::string& hostId) {
    stale_.insert(hostId);
    schedule();
}

// Merges a burst of signals into one refresh on the next pass of the event loop. Ten changes in a
// row queue a single call.
void SidebarLinesModel::schedule() {
    if (scheduled_) return;
    scheduled_ = true;
    QMetaObject::invokeMethod(this, [this] {
        // A direct refresh() in the meantime clears the flag, and the queued call then does
        // nothing.
        if (scheduled_) refresh();
    }, Qt::QueuedConnection);
}

// Brings the rows up to date by the cheapest way that is still right. It compares the settings,
// the host order and the items of the stale hosts with what the present rows were built from. Only
// if nothing but chat marks or host information differs does it patch in place; anything else
// leads to a full build.
void SidebarLinesModel::refresh() {
    // Cleared first, so that a signal arriving during the refresh can queue another one.
    scheduled_ = false;
    if (!directory_) {
        settings_.reset();
        built_.clear();
        showLines();
        return;
    }
    const auto definition = directory_->definition();
    // The flag decides what sidebarItems() is asked for, so items read under the other setting are
    // all dropped. Each host then counts as unknown, which also forces a build.
    if (definition.showsTabsInTree != tabs_) {
        tabs_ = definition.showsTabsInTree;
        itemsByHost_.clear();
    }
    // Everything but the items; the items are kept per host and read again only for the hosts
    // that changed, so one chat's change costs one host's items, not every host's.
    SidebarInputs settings;
    settings.definition = definition.shown(directory_->hostCount());
    settings.laneOrder = lanes(directory_->userPreferences());
    settings.folders = directory_->shownFolders();
    settings.collapsedGroups = directory_->collapsedGroups();
    // The host names, pins and details of rows come from the appearance and the host list too.
    const bool hostsShown = directory_->showsHosts();
    std::vector<std::string> hostOrder;
    for (auto* h : directory_->hosts()) hostOrder.push_back(h->id());
    // No settings means nothing has been built yet. The size check guards patch(), which uses one
    // index for both lines_ and rows_.
    bool rebuild = !settings_ || !(*settings_ == settings) || hostsShown_ != hostsShown || hostOrder != hostOrder_ ||
                   rows_.size() != lines_.size();
    std::vector<MarkChange> marks;
    std::set<std::string> reread;
    for (auto* h : directory_->hosts()) {
        const auto& id = h->id();
        auto held = itemsByHost_.find(id);
        const bool known = held != itemsByHost_.end();
        // A cached host that is not stale costs only this lookup.
        if (known && !stale_.contains(id)) continue;
        auto fresh = directory_->sidebarItems(*h, tabs_);
        // Recorded with every read, so that the sessionsChanged handler can tell later whether the
        // chats shown here have changed since.
        chatsReadAt_[id] = h->workspaceChatsChangedAt();
        reread.insert(id);
        if (!known) {
            itemsByHost_.emplace(id, std::move(fresh));
            rebuild = true;
            continue;
        }
        // Once a build is certain the comparison is skipped. The marks collected up to then are
        // ignored, as the build works from the fresh items.
        if (!rebuild && !markChanges(held->second, fresh, marks)) rebuild = true;
        held->second = std::move(fresh);
    }
    // Cleared only after the loop, which consults the set for each host.
    stale_.clear();
    // A lane being dragged, or a level that groups by activity, moves lines when marks change.
    if (!marks.empty() && (reorder_ || settings.definition.groupsBy(GroupKey::activity))) rebuild = true;
    if (!rebuild) {
        patch(marks, reread);
        return;
    }
    hostsShown_ = hostsShown;
    hostOrder_ = std::move(hostOrder);
    settings_ = std::move(settings);
    ++builds_;
    // The builder takes one list: the hosts' items are lent to it and given back, not copied.
    std::size_t total = 0;
    for (const auto& id : hostOrder_) total += itemsByHost_[id].size();
    std::vector<SidebarItem> items;
    items.reserve(total);
    for (const auto& id : hostOrder_) {
        auto& held = itemsByHost_[id];
        // Moving the elements out leaves each host's vector at its old length, and the give-back
        // below depends on that length. For hosts with 3 and 2 items, positions 0–2 return to the
        // first and 3–4 to the second, so the list must keep its order and size in between.
        std::move(held.begin(), held.end(), std::back_inserter(items));
    }
    const auto nodes = SidebarBuilder::build(items, settings_->definition, settings_->laneOrder, settings_->folders);
    auto back = items.begin();
    for (const auto& id : hostOrder_) {
        auto& held = itemsByHost_[id];
        std::move(back, back + static_cast<std::ptrdiff_t>(held.size()), held.begin());
        back += static_cast<std::ptrdiff_t>(held.size());
    }
    built_ = SidebarLayout::lines(nodes, settings_->collapsedGroups);
    showLines();
}

namespace {

// Two items that differ at most in the marks of their chats: the same place in every tree.
bool samePlace(const SidebarItem& a, const SidebarItem& b) {
    if (a.activity == b.activity && a.unread == b.unread) return false; // not a change of marks
    auto x = b;
    x.activity = a.activity;
    x.unread = a.unread;
    return x == a;
}

} // namespace

// Compares the two lists position by position, so an added, removed or reordered item returns
// false. A false result may leave some marks already appended, and the caller must then build
// instead of using them.
bool SidebarLinesModel::markChanges(const std::vector<SidebarItem>& before, const std::vector<SidebarItem>& now,
                                    std::vector<MarkChange>& marks) {
    if (before.size() != now.size()) return false;
    for (std::size_t i = 0; i < now.size(); ++i) {
        const auto& a = before[i];
        const auto& b = now[i];
        if (a.workspace.id != b.workspace.id) return false;
        if (a == b) continue;
        if (!samePlace(a, b)) return false;
        marks.push_back({b.hostId, b.workspace.id, b.activity, b.unread});
    }
    return true;
}

// A chat that starts or stops working changes no group, order or line unless a level groups by
// activity: its item's lines get the new marks in place instead of a new build. The headers of
// the hosts read again are made anew too: their update badge follows the host's info.
void SidebarLinesModel::patch(const std::vector<MarkChange>& marks, const std::set<std::string>& reread) {
    // Filled with the same fields as in showLines(); a difference here would make patched rows
    // disagree with built ones.
    SidebarRowContext context;
    context.directory = directory_;
    context.nowMs = clock_();
    context.shown = settings_->definition;
    context.collapsed = &settings_->collapsedGroups;
    context.showsHosts = hostsShown_;
    auto mark = [&](std::vector<SidebarLine>& lines, std::vector<std::size_t>* touched) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            auto* item = std::get_if<SidebarItem>(&lines[i].content);
            if (!item) continue;
            // The search goes on after a hit, because one workspace can stand on several lines,
            // for example in two tag groups.
            for (const auto& m : marks) {
                if (item->workspace.id != m.workspaceId || item->hostId != m.hostId) continue;
                item->activity = m.activity;
                item->unread = m.unread;
                if (touched) touched->push_back(i);
            }
        }
    };
    std::vector<std::size_t> touched;
    if (!marks.empty()) {
        // built_ gets the marks too, since the next showLines() starts from it and would otherwise
        // bring the old marks back. Only the positions in lines_ are collected, as those match
        // rows_.
        mark(built_, nullptr);
        mark(lines_, &touched);
    }
    if (!reread.empty())
        for (std::size_t i = 0; i < rows_.size(); ++i)
            if (rows_[i].kind == SidebarRow::Kind::section && reread.contains(rows_[i].hostId)) touched.push_back(i);
    for (auto i : touched) {
        auto row = sidebarRow(lines_[i], context);
        // A row that comes out the same sends no signal, so reading a host again without a visible
        // change repaints nothing.
        if (row == rows_[i]) continue;
        rows_[i] = std::move(row);
        emit dataChanged(index(static_cast<int>(i)), index(static_cast<int>(i)));
    }
    if (!marks.empty()) emit rowsRebuilt();
}

void SidebarLinesModel::showLines() {
    // built_ keeps the undragged order, so each new drag order is applied to the original lines
    // and ending the drag restores them.
    lines_ = reorder_ ? reorder_->lines(built_) : built_;
    SidebarRowContext context;
    context.directory = directory_;
    context.nowMs = clock_();
    // Without a directory there are no settings, but then built_ is empty as well and no row is
    // made.
    if (settings_) {
        context.shown = settings_->definition;
        context.collapsed = &settings_->collapsedGroups;
    }
    context.showsHosts = hostsShown_;
    std::vector<SidebarRow> next;
    next.reserve(lines_.size());
    for (const auto& l : lines_) next.push_back(sidebarRow(l, context));
    sync(std::move(next));
    emit rowsRebuilt();
    // The cycle runs only while some stack has more than one mark.
    const bool cycles = std::any_of(rows_.begin(), rows_.end(), [](const SidebarRow& r) { return r.states.cycles(); });
    if (!cycles) {
        cycle_.stop();
    } else if (!cycle_.isActive()) {
        const auto now = clock_();
        // Time already spent in the current interval. The added interval and second remainder keep
        // it from going negative when the clock is before the cycle's start: with an interval of
        // 3000, 1000 ms before the start gives 2000. The wait is then 1001 ms, one past the
        // boundary, so the tick falls in the next interval.
        const auto into = ((now - StateStack::cycleStartMs) % StateStack::cycleIntervalMs + StateStack::cycleIntervalMs) %
                          StateStack::cycleIntervalMs;
        cycle_.start(static_cast<int>(StateStack::cycleIntervalMs - into + 1));
    }
}

// Removed rows go first, in runs; then each wanted row is found in place, moved up from later,
// or inserted. Rows that stay where they were and did not change send nothing.
void SidebarLinesModel::sync(std::vector<SidebarRow> next) {
    // Remembered so that countChanged is sent at most once, after all steps, and not when removals
    // and insertions balance out.
    const int before = count();
    if (rows_.empty()) {
        if (!next.empty()) {
            beginInsertRows({}, 0, static_cast<int>(next.size()) - 1);
            rows_ = std::move(next);
            endInsertRows();
        }
    } else {
        std::unordered_set<std::string> wanted;
        wanted.reserve(next.size());
        for (const auto& r : next) wanted.insert(r.id);
        // Going backwards keeps the indexes still to be visited valid after a removal. With rows
        // a, b, c, d and only a and d wanted, d is kept, b and c go as one run 1–2, and the loop
        // continues at a.
        for (int i = count() - 1; i >= 0;) {
            if (wanted.contains(rows_[static_cast<std::size_t>(i)].id)) {
                --i;
                continue;
            }
            int first = i;
            while (first > 0 && !wanted.contains(rows_[static_cast<std::size_t>(first - 1)].id)) --first;
            beginRemoveRows({}, first, i);
            rows_.erase(rows_.begin() + first, rows_.begin() + i + 1);
            endRemoveRows();
            i = first - 1;
        }
        // From here on each remaining row is wanted, so an id missing from this set is a new row.
        std::unordered_set<std::string> present;
        present.reserve(rows_.size());
        for (const auto& r : rows_) present.insert(r.id);
        // When position i is reached, the rows before it already equal the wanted ones in order.
        // Each pass puts the right row at i and leaves the rows behind it for later passes.
        for (std::size_t i = 0; i < next.size(); ++i) {
            auto& want = next[i];
            const int at = static_cast<int>(i);
            if (i < rows_.size() && rows_[i].id == want.id) {
                if (!(rows_[i] == want)) {
                    rows_[i] = std::move(want);
                    emit dataChanged(index(at), index(at));
                }
                continue;
            }
            if (!present.contains(want.id)) {
                // A run of new rows goes in at once.
                std::size_t end = i + 1;
                while (end < next.size() && !present.contains(next[end].id)) ++end;
                beginInsertRows({}, at, at + static_cast<int>(end - i) - 1);
                rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(i), std::make_move_iterator(next.begin() + static_cast<std::ptrdiff_t>(i)),
                             std::make_move_iterator(next.begin() + static_cast<std::ptrdiff_t>(end)));
                endInsertRows();
                // The ids are taken from rows_ because the entries of `next` in this run have been
                // moved from.
                for (std::size_t k = i; k < end; ++k) present.insert(rows_[k].id);
                // The loop's own increment then goes on to the first entry after the run.
                i = end - 1;
                continue;
            }
            // Rows before i are in place already, so the row comes up from further down.
            auto found = std::find_if(rows_.begin() + static_cast<std::ptrdiff_t>(i), rows_.end(),
                                      [&](const SidebarRow& r) { return r.id == want.id; });
            const int from = static_cast<int>(found - rows_.begin());
            // The source is always below the target, since the row at i has another id, so Qt
            // accepts the move and the target index needs no correction. Turning a, b, c into c,
            // a, b takes one move from 2 to 0; a and b are then found in place.
            beginMoveRows({}, from, from, {}, at);
            auto moved = std::move(*found);
            rows_.erase(found);
            rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(i), std::move(moved));
            endMoveRows();
            // A move carries only the old contents along, so changed contents need their own
            // signal.
            if (!(rows_[i] == want)) {
                rows_[i] = std::move(want);
                emit dataChanged(index(at), index(at));
            }
        }
    }
    if (count() != before) emit countChanged();
}

// A flat list has no children, so a valid parent gives 0, as Qt expects of list models.
int SidebarLinesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

int SidebarLinesModel::indexOf(const QString& lineId) const {
    const auto id = lineId.toStdString();
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].id == id) return static_cast<int>(i);
    return -1;
}

// Collects all roles of one row under their QML names; a row out of range gives an empty map.
QVariantMap SidebarLinesModel::get(int row) const {
    QVariantMap out;
    if (row < 0 || row >= count()) return out;
    const auto names = roleNames();
    for (auto it = names.begin(); it != names.end(); ++it)
        out.insert(QString::fromUtf8(it.value()), data(index(row), it.key()));
    return out;
}

QVariant SidebarLinesModel::color(const std::optional<PaletteColor>& c) const {
    if (!c) return QString();
    auto value = rgb(*c, dark_);
    if (!value) return QString();
    // Padding to six digits matters for colours with a low red part: 0x0000ff becomes "#0000ff",
    // not "#ff".
    return QStringLiteral("#%1").arg(*value, 6, 16, QLatin1Char('0'));
}

// Depends on the time of the call, so views need a signal from tick() to see the next mark.
StateIcon SidebarLinesModel::shownState(const SidebarRow& row) const { return row.states.shown(clock_()); }

QVariant SidebarLinesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count()) return {};
    const auto& r = rows_[static_cast<std::size_t>(index.row())];
    const bool hasState = r.hasStates && !r.states.isEmpty();
    switch (role) {
    case LineIdRole: return qs(r.id);
    case KindRole: return kindName(r.kind);
    case TitleRole: return r.title;
    case BoldRole: return r.bold;
    case IdentifierRole: return r.identifier;
    case EmojiRole: return r.emoji;
    case SymbolRole: return r.symbol;
    case SymbolColorRole: return color(r.symbolColor);
    case TitleColorRole: return color(r.titleColor);
    case StateSymbolRole: return hasState ? qs(symbol(shownState(r))) : QString();
    // Both branches must have the same type, hence the explicit QVariant around the empty string.
    case StateColorRole: return hasState ? color(mgkit::color(shownState(r))) : QVariant(QString());
    case StateLabelRole: return qs(r.states.label());
    case StateAnimatedRole: return hasState && !reduceMotion_ && animation(shownState(r)).has_value();
    case DetailProjectRole: return optionalText(r.detailProject);
    case DetailHostRole: return optionalText(r.detailHost);
    case DetailPinnedRole: return r.detailPinned;
    case PinnedRole: return r.pinned;
    case HostBadgeRole: return r.hostBadge;
    case UpdateLabelRole: return r.updateLabel;
    case CrownCountRole: return r.crownCount;
    case CrownLabelRole: return r.crownCount ? SidebarRowText::delegatedSummary(r.crownCount) : QString();
    case RoleBadgeRole: return r.roleBadge;
    case TrackedLabelRole: return r.trackedLabel;
    case PullRequestShownRole: return r.pullRequestShown;
    case PullRequestLabelRole: return r.pullRequestLabel;
    case PullRequestColorRole: return color(r.pullRequestColor);
    case PullRequestUrlRole: return r.pullRequestUrl;
    case AccessibleValueRole: return r.accessibleValue;
    case FoldableRole: return r.foldable;
    case FoldedRole: return r.folded;
    case FoldLabelRole: return SidebarRowText::fold(r.folded);
    case TopGapRole: return r.topGap;
    case RowHeightRole: return r.height;
    case BottomPadRole: return r.bottomPad;
    case LineXRole: return r.lineX;
    case ContentXRole: return r.contentX;
    case GuideXRole: return r.guideX;
    case HasGuideRole: return r.hasGuide;
    case GuideIsLastRole: return r.guideIsLast;
    case GuideAncestorsRole: return boolList(r.guideAncestors);
    case HasStemRole: return r.hasStem;
    case InBlockRole: return r.inBlock;
    case BlockStartRole: return r.blockStart;
    case BlockEndRole: return r.blockEnd;
    case LaneRole: return r.lane ? qs(mg_proto::json::enum_text(*r.lane)) : QString();
    case BlockTintRole: return r.lane ? color(mgkit::color(*r.lane)) : QVariant(QString());
    case BlockOpacityRole: return r.lane ? 0.11 : 0.07;
    // Rows of other kinds are never selected, even if they carry the item's id. The test for an
    // empty selection keeps items without an id from matching it.
    case SelectedRole: return r.kind == SidebarRow::Kind::item && !selectedItemId_.isEmpty() && qs(r.itemId) == selectedItemId_;
    // The same offset goes to each row of the dragged lane, so the block moves as one. A row of no
    // lane never compares equal.
    case LiftRole: return reorder_ && r.lane == reorder_->lane() ? reorder_->liftOffset() : 0.0;
    // Lifted while the lane is dragged (it casts a shadow); raised also while it settles after
    // the drop, so it stays drawn above the rows it passes.
    case LiftedRole: return reorder_ && r.lane == reorder_->lane() && !reorder_->isDropped();
    case RaisedRole: return reorder_ && r.lane == reorder_->lane();
    case HostIdRole: return qs(r.hostId);
    case WorkspaceIdRole: return qs(r.workspaceId);
    case SessionIdRole: return qs(r.sessionId);
    case PanelIdRole: return qs(r.panelId);
    case GroupIdRole: return qs(r.groupId);
    case ItemIdRole: return qs(r.itemId);
    default: break;
    }
    return {};
}

// A role handled in data() needs its entry here as well; without one neither QML nor get() can
// reach it.
QHash<int, QByteArray> SidebarLinesModel::roleNames() const {
    static const QHash<int, QByteArray> names{
        {LineIdRole, "lineId"},           {KindRole, "kind"},
        {TitleRole, "title"},             {BoldRole, "bold"},
        {IdentifierRole, "identifier"},   {EmojiRole, "emoji"},
        {SymbolRole, "symbol"},           {SymbolColorRole, "symbolColor"},
        {TitleColorRole, "titleColor"},   {StateSymbolRole, "stateSymbol"},
        {StateColorRole, "stateColor"},   {StateLabelRole, "stateLabel"},
        {StateAnimatedRole, "stateAnimated"}, {DetailProjectRole, "detailProject"},
        {DetailHostRole, "detailHost"},   {DetailPinnedRole, "detailPinned"},
        {PinnedRole, "pinned"},           {HostBadgeRole, "hostBadge"}, {UpdateLabelRole, "updateLabel"},
        {CrownCountRole, "crownCount"},   {CrownLabelRole, "crownLabel"},
        {RoleBadgeRole, "roleBadge"},     {TrackedLabelRole, "trackedLabel"},
        {PullRequestShownRole, "pullRequestShown"}, {PullRequestLabelRole, "pullRequestLabel"},
        {PullRequestColorRole, "pullRequestColor"}, {PullRequestUrlRole, "pullRequestUrl"},
        {AccessibleValueRole, "accessibleValue"}, {FoldableRole, "foldable"},
        {FoldedRole, "folded"},           {FoldLabelRole, "foldLabel"},
        {TopGapRole, "topGap"},           {RowHeightRole, "rowHeight"},
        {BottomPadRole, "bottomPad"},     {LineXRole, "lineX"},
        {ContentXRole, "contentX"},       {GuideXRole, "guideX"},
        {HasGuideRole, "hasGuide"},       {GuideIsLastRole, "guideIsLast"},
        {GuideAncestorsRole, "guideAncestors"}, {HasStemRole, "hasStem"},
        {InBlockRole, "inBlock"},         {BlockStartRole, "blockStart"},
        {BlockEndRole, "blockEnd"},       {LaneRole, "lane"},
        {BlockTintRole, "blockTint"},     {BlockOpacityRole, "blockOpacity"},
        {SelectedRole, "selected"},       {LiftRole, "lift"},
        {LiftedRole, "lifted"},           {RaisedRole, "raised"},
        {HostIdRole, "hostId"},           {WorkspaceIdRole, "workspaceId"},
        {SessionIdRole, "sessionId"},     {PanelIdRole, "panelId"},
        {GroupIdRole, "groupId"},         {ItemIdRole, "itemId"},
    };
    return names;
}

void SidebarLinesModel::rowsChanged(const std::vector<int>& rows, const QList<int>& roles) {
    // One signal per row, because the rows need not be adjacent.
    for (int r : rows) emit dataChanged(index(r), index(r), roles);
}

void SidebarLinesModel::setSelectedItemId(const QString& id) {
    if (id == selectedItemId_) return;
    std::vector<int> touched;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const auto itemId = qs(rows_[i].itemId);
        // Collects rows of both the old and the new selection, so it has to run before the member
        // is overwritten. An item shown in several places gives several rows.
        if (!itemId.isEmpty() && (itemId == id || itemId == selectedItemId_)) touched.push_back(static_cast<int>(i));
    }
    selectedItemId_ = id;
    emit selectedItemIdChanged();
    rowsChanged(touched, {SelectedRole});
}

void SidebarLinesModel::setDark(bool dark) {
    if (dark == dark_) return;
    dark_ = dark;
    emit darkChanged();
    // Without a role list the signal covers all roles, which suits a change that affects many
    // colour roles at once.
    if (!rows_.empty()) emit dataChanged(index(0), index(count() - 1));
}

void SidebarLinesModel::setReduceMotion(bool reduce) {
    if (reduce == reduceMotion_) return;
    reduceMotion_ = reduce;
    emit reduceMotionChanged();
    // Only the animation flag depends on this setting, so views need not read the other roles
    // again.
    if (!rows_.empty()) emit dataChanged(index(0), index(count() - 1), {StateAnimatedRole});
}

void SidebarLinesModel::tick() {
    std::vector<int> cycling;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].states.cycles()) cycling.push_back(static_cast<int>(i));
    rowsChanged(cycling, stateRoles);
    // With no cycling row left the timer stays off until showLines() starts it again. A whole
    // interval is enough here, as the first wait was already aligned to the boundary.
    if (!cycling.empty()) cycle_.start(static_cast<int>(StateStack::cycleIntervalMs));
}

void SidebarLinesModel::setReorder(std::optional<SidebarLaneReorder> reorder) {
    if (reorder == reorder_) return;
    // Starting or ending a drag counts as a move, so the lines are always laid out again then.
    // While the pointer moves within one slot the order stays the same and only the lift roles
    // below are announced.
    const bool orderMoved = !reorder || !reorder_ || reorder->order() != reorder_->order();
    reorder_ = std::move(reorder);
    // The rows take their new places before the lift is announced, because liftOffset() is
    // measured from the new slot.
    if (orderMoved) showLines();
    if (!rows_.empty()) emit dataChanged(index(0), index(count() - 1), {LiftRole, LiftedRole, RaisedRole});
}

// Computes the lane frames from the rows' own heights, with 0 at the top of the first row. Rows
// outside a lane still advance the position, so the distances between blocks come out right.
std::vector<SidebarLaneReorder::Block> SidebarLinesModel::laneBlocks() const {
    std::vector<SidebarLaneReorder::Block> out;
    double y = 0;
    for (const auto& r : rows_) {
        const double top = y;
        y += r.topGap + r.height + r.bottomPad;
        if (!r.lane) continue;
        if (r.blockStart) out.push_back({*r.lane, top + r.topGap - SidebarMetrics::blockPadding, 0});
        // The height grows with each row of the lane and is final at its last one. With a padding
        // of 6, a start row at 100 with a top gap of 12, a height of 30 and a bottom pad of 4
        // gives a frame from 106 to 146, so 40 high.
        if (!out.empty() && out.back().lane == *r.lane) out.back().height = y - out.back().minY;
    }
    return out;
}

} // namespace mgkit
