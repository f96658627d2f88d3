#include "MGUI/Transcript/TranscriptRowMaker.hpp"

#include <algorithm>

#include <QAbstractItemModel>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlIncubator>
#include <QQuickItem>
#include <QTimer>
#include <QtDebug>

#include "MGKit/Transcript/TranscriptRowState.hpp"
#include "MGUI/Transcript/ContentReaper.hpp"
#include "MGUI/Transcript/TranscriptRowStack.hpp"

namespace mgui {

namespace {

// Positioners and layouts size themselves at their own polish, after the stack's: a row made
// for the viewport stood without its height there. Laid out innermost first, each outer one
// reads its children's heights; the polish they asked for then finds nothing to do.
// Asked of each item, not cached by its meta-object: a QML type's goes with its engine, and
// another type's may take its address.
void layOutNow(QQuickItem* item) {
    for (auto* child : item->childItems()) layOutNow(child);
    if (item->inherits("QQuickBasePositioner") || item->inherits("QQuickLayout")) item->ensurePolished();
}

} // namespace

class TranscriptRowMaker::Incubator : public QQmlIncubator {
public:
    Incubator(TranscriptRowMaker& maker, QQuickItem* standIn)
        : QQmlIncubator(Asynchronous), standIn(standIn), maker_(maker) {}

    QQuickItem* standIn;
    // Roles that changed while the row was being built; all of them when `allChanged`.
    QList<int> changed;
    bool allChanged = false;

protected:
    // Before its bindings run: in the stack, and hidden until the stack shows it.
    void setInitialState(QObject* object) override { maker_.adopt(object); }
    void statusChanged(Status status) override {
        if (status == Ready || status == Error) maker_.built(this);
    }

private:
    TranscriptRowMaker& maker_;
};

TranscriptRowMaker::TranscriptRowMaker(TranscriptRowStack& stack) : stack_(stack) {}

TranscriptRowMaker::~TranscriptRowMaker() { stop(); }

void TranscriptRowMaker::setModel(QAbstractItemModel* model) {
    model_ = model;
    rebuild();
}

void TranscriptRowMaker::setDelegate(QQmlComponent* delegate) {
    delegate_ = delegate;
    rolesKnown_ = false;
    rebuild();
}

void TranscriptRowMaker::setEstimateRole(const QString& role) {
    estimateRole_ = role;
    rebuild();
}

void TranscriptRowMaker::setStateRole(const QString& role) {
    stateRole_ = role;
    rebuild();
}

void TranscriptRowMaker::start() {
    started_ = true;
    rebuild();
}

void TranscriptRowMaker::stop() {
    started_ = false;
    detach();
    clear();
    done_.clear();
}

void TranscriptRowMaker::detach() {
    for (auto& c : connections_) QObject::disconnect(c);
    connections_.clear();
}

void TranscriptRowMaker::attach() {
    detach();
    estimate_ = -1;
    state_ = -1;
    if (!model_) return;
    auto* m = model_.data();
    connections_.push_back(QObject::connect(m, &QAbstractItemModel::rowsInserted, &stack_,
                                            [this](const QModelIndex& p, int first, int last) {
                                                if (!p.isValid()) make(first, last);
                                            }));
    connections_.push_back(QObject::connect(m, &QAbstractItemModel::rowsRemoved, &stack_,
                                            [this](const QModelIndex& p, int first, int last) {
                                                if (!p.isValid()) removing(first, last);
                                            }));
    connections_.push_back(QObject::connect(m, &QAbstractItemModel::rowsMoved, &stack_,
                                            [this](const QModelIndex& p, int first, int last, const QModelIndex& d, int to) {
                                                if (!p.isValid() && !d.isValid()) moving(first, last, to);
                                            }));
    connections_.push_back(QObject::connect(m, &QAbstractItemModel::dataChanged, &stack_,
                                            [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                                                changed(from, to, roles);
                                            }));
    connections_.push_back(QObject::connect(m, &QAbstractItemModel::modelReset, &stack_, [this] { rebuild(); }));
    connections_.push_back(QObject::connect(m, &QAbstractItemModel::layoutChanged, &stack_, [this] { rebuild(); }));
    connections_.push_back(QObject::connect(m, &QObject::destroyed, &stack_, [this] { clear(); }));
}

void TranscriptRowMaker::rebuild() {
    clear();
    if (!started_) return;
    attach();
    if (model_ && delegate_ && model_->rowCount() > 0) make(0, model_->rowCount() - 1);
}

void TranscriptRowMaker::clear() {
    // Builds in flight stop before anything they made goes.
    for (auto& incubator : incubators_) incubator->clear();
    incubators_.clear();
    pending_.clear();
    parked_.clear();
    untold_.clear();
    states_.clear();
    itemOf_.clear();
    touched_.clear();
    builtAhead_.clear();
    madeForFrame_.clear();
    for (auto& c : watched_) QObject::disconnect(c);
    watched_.clear();
    auto rows = stack_.rows_;
    if (!rows.empty()) stack_.removed(0, rows.size());
    for (auto* row : rows) letGo(row);
}

// The row's stand-in, or its item built now.
void TranscriptRowMaker::make(int first, int last) {
    if (!started_ || !model_ || !delegate_ || first > last) return;
    const std::size_t at = std::size_t(first);
    if (at > stack_.rows_.size()) return;
    findRoles();
    std::vector<QQuickItem*> rows;
    std::vector<std::pair<QQuickItem*, int>> later;
    rows.reserve(std::size_t(last - first + 1));
    for (int row = first; row <= last; ++row) {
        auto* state = stateOf(row);
        const double estimate = estimate_ >= 0 ? model_->data(model_->index(row, 0), estimate_).toDouble() : -1;
        QQuickItem* item;
        // The first row is built at once: it tells which roles the delegate takes.
        if (state && rolesKnown_ && state->isParked()) {
            item = bareItem(state->parkedHeight());
            markParked(item);
        } else if (estimate >= 0 && rolesKnown_) {
            item = bareItem(estimate);
            later.emplace_back(item, row);
        } else {
            item = build(row);
        }
        if (state) {
            states_.insert(item, state);
            itemOf_.insert(state, item);
            watchState(state);
            // Built to learn the roles though parked: let go after this change.
            if (state->isParked() && !parked_.contains(item)) stateChanged(state);
        }
        rows.push_back(item);
    }
    // Nearest the viewport first: the engine goes on with the build started last (and with what
    // a build starts, such as a row's content, before the builds queued before it). A page coming
    // in above the viewport is scrolled into from its last row, one below from its first: built
    // from the far end, the slices went to rows the view reached last, and those it reached
    // first were made in the frame that showed them. Above is also over the first row the
    // viewport meets: the view at the top of the rows, under the earlier messages' spinner.
    const bool above = at <= stack_.firstInView();
    stack_.inserted(at, rows, above && !later.empty());
    // Started once every row is in its place: a build may end at once, without a controller.
    if (above)
        for (const auto& [item, row] : later) startBuild(item, row);
    else
        for (auto it = later.rbegin(); it != later.rend(); ++it) startBuild(it->first, it->second);
}

// Some models name their roles only once they hold rows.
void TranscriptRowMaker::findRoles() {
    if ((estimate_ >= 0 || estimateRole_.isEmpty()) && (state_ >= 0 || stateRole_.isEmpty())) return;
    const auto names = model_->roleNames();
    for (auto it = names.begin(); it != names.end(); ++it) {
        const auto name = QString::fromUtf8(it.value());
        if (!estimateRole_.isEmpty() && name == estimateRole_) estimate_ = it.key();
        if (!stateRole_.isEmpty() && name == stateRole_) state_ = it.key();
    }
}

void TranscriptRowMaker::startBuild(QQuickItem* standIn, int row) {
    auto incubator = std::make_unique<Incubator>(*this, standIn);
    incubator->setInitialProperties(valuesOf(row, {}));
    auto* raw = incubator.get();
    pending_.insert(standIn, raw);
    incubators_.push_back(std::move(incubator));
    delegate_->create(*raw, creationContext());
}

mgkit::TranscriptRowState* TranscriptRowMaker::stateOf(int row) const {
    if (state_ < 0) return nullptr;
    return qobject_cast<mgkit::TranscriptRowState*>(model_->data(model_->index(row, 0), state_).value<QObject*>());
}

// Told once per state, however often its row is made.
void TranscriptRowMaker::watchState(mgkit::TranscriptRowState* state) {
    if (watched_.contains(state)) return;
    watched_.insert(state, QObject::connect(state, &mgkit::TranscriptRowState::changed, &stack_, [this, state] { stateChanged(state); }));
}

void TranscriptRowMaker::unwatch(mgkit::TranscriptRowState* state) {
    if (auto it = watched_.find(state); it != watched_.end()) {
        QObject::disconnect(*it);
        watched_.erase(it);
    }
}

void TranscriptRowMaker::stateChanged(mgkit::TranscriptRowState* state) {
    if (!state || !itemOf_.contains(state)) return;
    touched_.insert(state);
    if (sweepQueued_) return;
    sweepQueued_ = true;
    QTimer::singleShot(0, &stack_, [this] { sweep(); });
}

// Parked rows whose state says so are built, and built rows the state parks are let go; a row
// whose parking did not change is left as it is.
void TranscriptRowMaker::sweep() {
    sweepQueued_ = false;
    const auto touched = std::exchange(touched_, {});
    if (!started_) return;
    for (auto* state : touched) {
        QQuickItem* item = itemOf_.value(state);
        if (!item) continue;
        const bool parked = state->isParked();
        const bool bare = parked_.contains(item);
        const double height = parked ? state->parkedHeight() : 0;
        if (!parked && !bare) continue;
        if (parked && bare && item->height() == height) continue;
        const auto it = std::find(stack_.rows_.begin(), stack_.rows_.end(), item);
        if (it == stack_.rows_.end()) continue;
        const auto at = std::size_t(it - stack_.rows_.begin());
        if (!parked)
            unpark(at, item);
        else if (bare)
            item->setHeight(height);
        else if (meetsViewport(item))
            builtAhead_.insert(state);  // parked once it leaves the viewport
        else
            park(at, item, height);
    }
}

void TranscriptRowMaker::park(std::size_t at, QQuickItem* item, double height) {
    // A row still being built stops there and stands parked as it is.
    if (auto* incubator = pending_.take(item)) {
        incubator->clear();
        std::erase_if(incubators_, [&](const auto& i) { return i.get() == incubator; });
        item->setHeight(height);
        markParked(item);
        return;
    }
    auto* bare = bareItem(height);
    handOver(item, bare);
    markParked(bare);
    stack_.replaced(at, bare);
    reap(item);
}

// The row at once, its content over the next frames: built after frames as well, a row came in
// a frame behind its content and was scrolled into view empty.
void TranscriptRowMaker::unpark(std::size_t at, QQuickItem* standIn) {
    parked_.remove(standIn);
    // Back from parking: at the stand-in's height until its content is built, not at an
    // estimate of its kind.
    auto values = valuesOf(int(at), {});
    if (values.contains(estimateRole_)) values.insert(estimateRole_, -1.0);
    if (keepsHeight_) values.insert(QStringLiteral("keptHeight"), standIn->height());
    QQuickItem* item = build(int(at), &values);
    handOver(standIn, item);
    stack_.replaced(at, item);
    delete standIn;
}

// The row's state goes with its place to the item that takes it.
void TranscriptRowMaker::handOver(QQuickItem* from, QQuickItem* to) {
    if (auto* state = states_.take(from)) {
        states_.insert(to, state);
        itemOf_.insert(state, to);
    }
}

// Deleted after the content its loader let go, a little at a time between frames.
void TranscriptRowMaker::reap(QQuickItem* item) {
    if (auto* engine = qmlEngine(&stack_)) {
        static const int reaper = qmlTypeId("MossyGecko.UI", 1, 0, "ContentReaper");
        if (auto* r = reaper >= 0 ? engine->singletonInstance<ContentReaper*>(reaper) : nullptr) r->adopt(item);
    }
    letGo(item);
}

QQmlContext* TranscriptRowMaker::creationContext() const {
    return delegate_->creationContext() ? delegate_->creationContext() : qmlContext(&stack_);
}

// Marked, so what a frame shows blank can be told from a row still being built.
void TranscriptRowMaker::markParked(QQuickItem* item) {
    item->setProperty("parked", true);
    parked_.insert(item);
}

QQuickItem* TranscriptRowMaker::bareItem(double height) {
    auto* item = new QQuickItem;
    item->setHeight(height);
    item->setParent(&stack_);
    item->setParentItem(&stack_);
    return item;
}

void TranscriptRowMaker::adopt(QObject* object) {
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    object->setParent(&stack_);
    if (auto* item = qobject_cast<QQuickItem*>(object)) {
        if (stack_.culls()) item->setVisible(false);
        item->setParentItem(&stack_);
    }
}

// A row that cannot be built stands as an empty item, so the stack still holds one per row.
QQuickItem* TranscriptRowMaker::build(int row, const QVariantMap* values) {
    QObject* object = delegate_->beginCreate(creationContext());
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item) {
        qWarning() << "transcript row not built:" << delegate_->errors();
        if (object) {
            delegate_->completeCreate();
            delete object;
        }
        return bareItem(0);
    }
    learnRoles(object);
    delegate_->setInitialProperties(object, values ? *values : valuesOf(row, {}));
    adopt(object);
    delegate_->completeCreate();
    return item;
}

void TranscriptRowMaker::built(Incubator* incubator) {
    QQuickItem* standIn = incubator->standIn;
    pending_.remove(standIn);
    auto* item = qobject_cast<QQuickItem*>(incubator->object());
    if (incubator->status() == QQmlIncubator::Error || !item) qWarning() << "transcript row not built:" << incubator->errors();
    const auto it = std::find(stack_.rows_.begin(), stack_.rows_.end(), standIn);
    if (item && it != stack_.rows_.end()) {
        const int row = int(it - stack_.rows_.begin());
        handOver(standIn, item);
        if (incubator->allChanged || !incubator->changed.isEmpty())
            write(item, changedValues(row, incubator->allChanged ? QList<int>{} : incubator->changed));
        stack_.replaced(std::size_t(row), item);
        if (tellsInView_) untold_.insert(item);
        delete standIn;
    } else if (item) {
        letGo(item);
    }
    // Let go after its own callback.
    auto owned = std::find_if(incubators_.begin(), incubators_.end(), [&](const auto& i) { return i.get() == incubator; });
    if (owned != incubators_.end()) {
        done_.push_back(std::move(*owned));
        incubators_.erase(owned);
        if (done_.size() == 1) QTimer::singleShot(0, &stack_, [this] { done_.clear(); });
    }
}

void TranscriptRowMaker::letGo(QQuickItem* item) {
    untold_.remove(item);
    item->setVisible(false);
    item->setParentItem(nullptr);
    item->deleteLater();
}

QQuickItem* TranscriptRowMaker::itemAt(int index) {
    if (index < 0 || std::size_t(index) >= stack_.rows_.size()) return nullptr;
    if (auto* incubator = pending_.value(stack_.rows_[std::size_t(index)])) incubator->forceCompletion();
    return stack_.rows_[std::size_t(index)];
}

bool TranscriptRowMaker::makeNow(std::size_t at) {
    if (at >= stack_.rows_.size()) return false;
    bool changed = false;
    if (auto* incubator = pending_.value(stack_.rows_[at])) {
        incubator->forceCompletion();
        changed = true;
    }
    // A parked row is built in the frame that shows it: unparked by the sweep after the
    // frame, it stood blank in view for a frame or two.
    if (QQuickItem* bare = stack_.rows_[at]; parked_.contains(bare)) {
        auto* state = states_.value(bare);
        unpark(at, bare);
        if (state && state->isParked()) {
            builtAhead_.insert(state);
            madeForFrame_.insert(state);
        }
        changed = true;
    }
    QQuickItem* item = stack_.rows_[at];
    static const char* const inView = "inView";
    // A bare item (a parked row, one that could not be built) has no such property.
    if (tellsInView_ && !parked_.contains(item)) {
        if (const auto told = item->property(inView); told.isValid() && !told.toBool()) {
            item->setProperty(inView, true);
            changed = true;
        }
    }
    if (changed) {
        // A positioner hears of a child shown only once the row is: hidden by the cull, the row
        // stood without that child's height.
        stack_.showNow(item);
        layOutNow(item);
    }
    untold_.remove(item);
    return changed;
}

bool TranscriptRowMaker::meetsViewport(const QQuickItem* item) const {
    const qreal lo = stack_.shownLo();
    return item->y() + item->height() > lo && item->y() < lo + stack_.viewHeight_;
}

void TranscriptRowMaker::parkLeftBehind() {
    if (builtAhead_.isEmpty()) return;
    for (auto it = builtAhead_.begin(); it != builtAhead_.end();) {
        auto* state = *it;
        QQuickItem* item = itemOf_.value(state);
        const auto at = item ? std::find(stack_.rows_.begin(), stack_.rows_.end(), item) : stack_.rows_.end();
        if (at == stack_.rows_.end() || !state->isParked() || parked_.contains(item)) {
            it = builtAhead_.erase(it);
        } else if (!madeForFrame_.contains(state) && !meetsViewport(item)) {
            park(std::size_t(at - stack_.rows_.begin()), item, state->parkedHeight());
            it = builtAhead_.erase(it);
        } else {
            ++it;
        }
    }
}

bool TranscriptRowMaker::frameShown() {
    if (madeForFrame_.isEmpty()) return false;
    madeForFrame_.clear();
    return !builtAhead_.isEmpty();
}

bool TranscriptRowMaker::makeAhead(std::size_t at) {
    if (at >= stack_.rows_.size()) return false;
    QQuickItem* item = stack_.rows_[at];
    return (pending_.contains(item) || untold_.contains(item)) && makeNow(at);
}

void TranscriptRowMaker::learnRoles(QObject* item) {
    if (rolesKnown_ || !model_) return;
    roles_.clear();
    const auto* meta = item->metaObject();
    const auto names = model_->roleNames();
    for (auto it = names.begin(); it != names.end(); ++it) {
        // Whether a property is required is not told for properties declared in QML.
        if (meta->indexOfProperty(it.value().constData()) >= 0) roles_.push_back({it.key(), it.value()});
    }
    keepsHeight_ = meta->indexOfProperty("keptHeight") >= 0;
    tellsInView_ = meta->indexOfProperty("inView") >= 0;
    rolesKnown_ = true;
}

QVariantMap TranscriptRowMaker::valuesOf(int row, const QList<int>& roles) const {
    QVariantMap values;
    const auto index = model_->index(row, 0);
    for (const auto& r : roles_)
        if (roles.isEmpty() || roles.contains(r.role)) values.insert(QString::fromUtf8(r.name), model_->data(index, r.role));
    return values;
}

void TranscriptRowMaker::changed(const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
    if (!started_ || from.parent().isValid()) return;
    const int last = std::min(to.row(), int(stack_.rows_.size()) - 1);
    for (int row = std::max(0, from.row()); row <= last; ++row) {
        QQuickItem* item = stack_.rows_[std::size_t(row)];
        // A parked row takes its values when it is built again.
        if (parked_.contains(item)) continue;
        if (auto* incubator = pending_.value(item)) {
            if (roles.isEmpty()) incubator->allChanged = true;
            for (int role : roles)
                if (!incubator->changed.contains(role)) incubator->changed.push_back(role);
            continue;
        }
        write(item, changedValues(row, roles));
    }
}

// A row's estimate is what it stands at until first built: written again, it put a row built
// after parking back at the estimate of its kind.
QVariantMap TranscriptRowMaker::changedValues(int row, const QList<int>& roles) const {
    auto values = valuesOf(row, roles);
    if (!estimateRole_.isEmpty()) values.remove(estimateRole_);
    return values;
}

// The flags first, the entry's details last: a view reads them together, and details written
// before the flags they go with (a lone call becoming an open group) showed a state that never
// was, for one write: the group, still closed, let its call's view go and made it anew.
void TranscriptRowMaker::write(QQuickItem* item, const QVariantMap& values) {
    static const QString details = QStringLiteral("details");
    for (auto v = values.begin(); v != values.end(); ++v)
        if (v.key() != details) item->setProperty(v.key().toUtf8().constData(), v.value());
    if (auto d = values.find(details); d != values.end()) item->setProperty("details", d.value());
}

void TranscriptRowMaker::removing(int first, int last) {
    if (!started_ || first > last || std::size_t(last) >= stack_.rows_.size()) return;
    std::vector<QQuickItem*> gone(stack_.rows_.begin() + first, stack_.rows_.begin() + last + 1);
    stack_.removed(std::size_t(first), gone.size());
    for (auto* row : gone) {
        parked_.remove(row);
        if (auto* state = states_.take(row)) {
            itemOf_.remove(state);
            touched_.remove(state);
            builtAhead_.remove(state);
            madeForFrame_.remove(state);
            unwatch(state);
        }
        if (auto* incubator = pending_.take(row)) {
            incubator->clear();
            std::erase_if(incubators_, [&](const auto& i) { return i.get() == incubator; });
            delete row;
            continue;
        }
        letGo(row);
    }
}

void TranscriptRowMaker::moving(int first, int last, int to) {
    if (!started_ || first > last || std::size_t(last) >= stack_.rows_.size()) return;
    stack_.moved(std::size_t(first), std::size_t(last - first + 1), std::size_t(to));
}

} // namespace mgui
