#pragma once
// A Markdown text's blocks as a list the views recycle: as a streamed text grows, blocks that
// stayed the same keep their rows, a changed block changes in place and new ones are appended.
// Each row's one role, "modelData", is the block as Markdown::toVariant gives it.

#include <QAbstractListModel>
#include <QVariantList>

namespace mgkit {

class MarkdownBlockModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(blocks_.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return {{Qt::UserRole + 1, "modelData"}}; }

    void setBlocks(const QVariantList& blocks);
    const QVariantList& blocks() const noexcept { return blocks_; }

private:
    QVariantList blocks_;
};

} // namespace mgkit
