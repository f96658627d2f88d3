/*
 * Feeds the diff view with lines computed off the model's thread. A changed key or text schedules
 * one compute for the next turn of the event loop, which shows a cached result at once or starts a
 * pool job. The job stores its result in a cache shared by all models, then queues a call on the
 * application's thread that shows it if the model still exists and has started no newer compute.
 * Null lines_ means not ready, and a null optional inside it means too large.
 */
#include "MGKit/Transcript/DiffModel.hpp"

#include <list>
#include <map>
#include <mutex>

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

namespace mgkit {

namespace {

// A few hundred recent edits; the oldest goes first.
class DiffCache {
public:
    static constexpr std::size_t capacity = 256;
    DiffModel::Lines get(const QString& key) {
        std::lock_guard g(lock_);
        auto it = map_.find(key);
        return it == map_.end() ? nullptr : it->second;
    }
    // Only a key new to the map joins order_, so both hold the same keys even when two models
    // compute the same one. Age counts from the first put, and get does not renew it. A model
    // still showing evicted lines keeps them through its shared pointer.
    void put(const QString& key, DiffModel::Lines lines) {
        std::lock_guard g(lock_);
        if (map_.insert_or_assign(key, std::move(lines)).second) order_.push_back(key);
        while (order_.size() > capacity) {
            map_.erase(order_.front());
            order_.pop_front();
        }
    }

private:
    std::mutex lock_;
    std::map<QString, DiffModel::Lines> map_;
    std::list<QString> order_;
};

DiffCache& diffCache() {
    static DiffCache c;
    return c;
}

} // namespace

DiffModel::DiffModel(QObject* parent) : QAbstractListModel(parent) {}

DiffModel::Lines DiffModel::cached(const QString& key) { return diffCache().get(key); }

int DiffModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !lines_ || !lines_->has_value()) return 0;
    return static_cast<int>((*lines_)->size());
}

QVariant DiffModel::data(const QModelIndex& index, int role) const {
    // rowCount is 0 while lines_ is null or too large, so this check also guards the double
    // dereference below.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto& line = (**lines_)[static_cast<std::size_t>(index.row())];
    if (role == TextRole) return QString::fromStdString(line.text);
    if (role == IsRemovedRole) return line.isRemoved;
    return {};
}

QHash<int, QByteArray> DiffModel::roleNames() const { return {{TextRole, "text"}, {IsRemovedRole, "isRemoved"}}; }

void DiffModel::setKey(const QString& key) {
    if (key == key_) return;
    key_ = key;
    emit inputsChanged();
    schedule();
}

// The comparison reads only the two texts, so a new path leaves the shown lines valid and
// schedules nothing.
void DiffModel::setPath(const QString& path) {
    if (path == path_) return;
    path_ = path;
    emit inputsChanged();
}

void DiffModel::setOldText(const QVariant& text) {
    // A null or invalid value means there is no old text, which is kept apart from an empty
    // string.
    std::optional<QString> t = text.isNull() || !text.isValid() ? std::nullopt : std::optional(text.toString());
    if (t == oldText_) return;
    oldText_ = std::move(t);
    emit inputsChanged();
    schedule();
}

void DiffModel::setNewText(const QString& text) {
    if (text == newText_) return;
    newText_ = text;
    emit inputsChanged();
    schedule();
}

// The view sets its inputs one by one; they are compared once, after the last.
void DiffModel::schedule() {
    if (scheduled_) return;
    scheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        scheduled_ = false;
        compute();
    });
}

void DiffModel::compute() {
    const int generation = ++generation_;
    // A set key stands alone in the cache, so it must name one pair of texts. Without one, the
    // null characters keep neighbouring parts apart: "ab" and "c" do not join to the same key as
    // "a" and "bc".
    const QString key = key_.isEmpty() ? path_ + QChar(0) + oldText_.value_or(QString()) + QChar(0) + newText_ : key_;
    if (auto hit = diffCache().get(key)) return show(hit);
    // Drops the former lines, so that isReady is false while the job runs.
    if (lines_) {
        beginResetModel();
        lines_.reset();
        endResetModel();
        emit linesChanged();
    }
    auto oldText = oldText_ ? std::optional(oldText_->toStdString()) : std::nullopt;
    auto newText = newText_.toStdString();
    QPointer<DiffModel> self(this);
    // The job works on its own copies of the texts and only passes self along. The pointer and the
    // generation are looked at in the queued call.
    QThreadPool::globalInstance()->start([self, generation, key, oldText = std::move(oldText), newText = std::move(newText)] {
        auto lines = std::make_shared<const std::optional<std::vector<DiffLine>>>(DiffLines::compute(oldText, newText));
        diffCache().put(key, lines);
        QMetaObject::invokeMethod(
            qApp, [self, generation, lines] {
                if (self && generation == self->generation_) self->show(lines);
            },
            Qt::QueuedConnection);
    });
}

void DiffModel::show(Lines lines) {
    beginResetModel();
    lines_ = std::move(lines);
    endResetModel();
    emit linesChanged();
}

} // namespace mgkit
