#include "MGKit/Markdown/MarkdownBlockModel.hpp"

namespace mgkit {

QVariant MarkdownBlockModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= blocks_.size() || role != Qt::UserRole + 1) return {};
    return blocks_.at(index.row());
}

void MarkdownBlockModel::setBlocks(const QVariantList& next) {
    const int shared = int(std::min(blocks_.size(), next.size()));
    for (int i = 0; i < shared; ++i) {
        if (blocks_.at(i) == next.at(i)) continue;
        blocks_[i] = next.at(i);
        emit dataChanged(index(i), index(i));
    }
    if (next.size() < blocks_.size()) {
        beginRemoveRows({}, shared, int(blocks_.size()) - 1);
        blocks_.erase(blocks_.begin() + shared, blocks_.end());
        endRemoveRows();
    } else if (next.size() > blocks_.size()) {
        beginInsertRows({}, shared, int(next.size()) - 1);
        for (int i = shared; i < next.size(); ++i) blocks_.push_back(next.at(i));
        endInsertRows();
    }
}

} // namespace mgkit
