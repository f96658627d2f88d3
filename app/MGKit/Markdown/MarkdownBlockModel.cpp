/*
 * Brings the rows in line with a new list of blocks. setBlocks keeps the whole list in `target_`,
 * changes and removes rows at once, and leaves additions to appendSlice, which restarts the
 * one-shot timer until `blocks_` has caught up.
 */
#include "MGKit/Markdown/MarkdownBlockModel.hpp"

namespace mgkit {

namespace {

// About how many characters a block lays out.
qsizetype weight(const QVariant& block) {
    const auto m = block.toMap();
    const auto kind = m.value(QStringLiteral("kind")).toString();
    if (kind == QLatin1String("code")) return m.value(QStringLiteral("code")).toString().size();
    if (kind == QLatin1String("paragraph") || kind == QLatin1String("heading")) return m.value(QStringLiteral("html")).toString().size();
    // A flat guess for the other kinds: twelve such blocks reach the 24 * 1024 characters of a
    // slice.
    return 2048;
}

} // namespace

MarkdownBlockModel::MarkdownBlockModel(QObject* parent) : QAbstractListModel(parent) {
    // The next slice after the frame that drew this one.
    slices_.setInterval(16);
    slices_.setSingleShot(true);
    connect(&slices_, &QTimer::timeout, this, &MarkdownBlockModel::appendSlice);
}

QVariant MarkdownBlockModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= blocks_.size() || role != Qt::UserRole + 1) return {};
    return blocks_.at(index.row());
}

void MarkdownBlockModel::setBlocks(const QVariantList& next, int kept) {
    target_ = next;
    const int shared = int(std::min(blocks_.size(), next.size()));
    for (int i = std::max(0, kept); i < shared; ++i) {
        if (blocks_.at(i) == next.at(i)) continue;
        blocks_[i] = next.at(i);
        emit dataChanged(index(i), index(i));
    }
    if (next.size() < blocks_.size()) {
        beginRemoveRows({}, shared, int(blocks_.size()) - 1);
        blocks_.erase(blocks_.begin() + shared, blocks_.end());
        endRemoveRows();
    }
    // With the timer running, the next slice reads the new `target_` anyway; appending now would
    // put an extra slice in the same frame.
    if (!slices_.isActive()) appendSlice();
}

void MarkdownBlockModel::appendSlice() {
    const int from = int(blocks_.size());
    if (from >= target_.size()) return;
    int to = from;
    qsizetype characters = 0;
    while (to < target_.size() && to - from < sliceRows && characters < sliceCharacters) characters += weight(target_.at(to++));
    // The loop takes at least one block, however heavy, so the inserted range is not empty.
    beginInsertRows({}, from, to - 1);
    for (int i = from; i < to; ++i) blocks_.push_back(target_.at(i));
    endInsertRows();
    if (to < target_.size()) slices_.start();
}

} // namespace mgkit
