/*
 * Shows a diff's lines as list rows, splitting the text on Qt's global thread pool and taking the
 * result back on the application object's thread. setDiff() stores the text and raises a
 * generation number, the worker splits a copy, and show() accepts the lines only if their
 * generation is still the latest. Until then the rows of the former text stay, with isReady false.
 */
#include "MGKit/Workspace/UnifiedDiffModel.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

namespace mgkit {

UnifiedDiffModel::UnifiedDiffModel(QObject* parent) : QAbstractListModel(parent) {}

// The list is flat: a valid parent is a row, and rows have no children.
int UnifiedDiffModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant UnifiedDiffModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count()) return {};
    const auto& l = lines_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case TextRole: return QString::fromStdString(l.text);
    case InkRole:
        return l.ink == unifiedDiff::Ink::hunk ? QStringLiteral("hunk")
               : l.ink == unifiedDiff::Ink::header ? QStringLiteral("header")
                                                   : QStringLiteral("plain");
    case TintRole:
        return l.tint == unifiedDiff::Tint::added ? QStringLiteral("added")
               : l.tint == unifiedDiff::Tint::removed ? QStringLiteral("removed")
                                                     : QStringLiteral("none");
    default: return {};
    }
}

QHash<int, QByteArray> UnifiedDiffModel::roleNames() const {
    return {{TextRole, "text"}, {InkRole, "ink"}, {TintRole, "tint"}};
}

void UnifiedDiffModel::setDiff(const QString& diff) {
    if (diff == diff_) return;
    diff_ = diff;
    emit diffChanged();
    const auto generation = ++generation_;
    ready_ = false;
    emit linesChanged();
    // Long diffs are split away from the GUI thread; only the last text's lines are shown.
    QPointer<UnifiedDiffModel> self(this);
    const auto text = diff.toStdString();
    QThreadPool::globalInstance()->start([self, text, generation] {
        auto lines = unifiedDiff::lines(text);
        // Posted to the application object and not to the model, which may be gone by now; `self`
        // is tested only when the call runs.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, lines = std::move(lines), generation]() mutable {
                if (self) self->show(std::move(lines), generation);
            },
            Qt::QueuedConnection);
    });
}

void UnifiedDiffModel::show(std::vector<unifiedDiff::Line> lines, unsigned generation) {
    // After two quick changes the lines of generation 1 are dropped even if their worker finishes
    // last.
    if (generation != generation_) return;
    // An equal row count keeps the rows and announces new contents; any other count needs a reset,
    // with the swap between begin and end.
    if (lines.size() == lines_.size()) {
        lines_ = std::move(lines);
        if (!lines_.empty()) emit dataChanged(index(0), index(count() - 1));
    } else {
        beginResetModel();
        lines_ = std::move(lines);
        endResetModel();
    }
    ready_ = true;
    emit linesChanged();
}

} // namespace mgkit
