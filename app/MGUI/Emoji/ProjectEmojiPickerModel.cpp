/*
 * Flattens the catalogue's sections for the query into one list: a header row per section, then
 * rows of up to `columns_` cells. A cell row holds only a range of positions in `sections_`, so
 * sections and rows are replaced together inside one model reset. A new query or column count goes
 * through that reset, while a new current emoji only has the cells read again.
 */
#include "MGUI/Emoji/ProjectEmojiPickerModel.hpp"
#include "MGKit/Records/Coding.hpp"

#include <algorithm>

namespace mgui {

using mgkit::qs;

ProjectEmojiPickerModel::ProjectEmojiPickerModel(QObject* parent) : ProjectEmojiPickerModel(mgkit::EmojiCatalog::shared(), parent) {}

ProjectEmojiPickerModel::ProjectEmojiPickerModel(const mgkit::EmojiCatalog& catalog, QObject* parent)
    : QAbstractListModel(parent), catalog_(catalog) {
    rebuild();
}

void ProjectEmojiPickerModel::setQuery(const QString& query) {
    if (query == query_) return;
    query_ = query;
    emit queryChanged();
    rebuild();
}

void ProjectEmojiPickerModel::setColumns(int columns) {
    // Clamped before the comparison, so 0 counts as 1. A step of zero would keep the row loop in
    // `rebuild` from ever advancing.
    columns = std::max(1, columns);
    if (columns == columns_) return;
    columns_ = columns;
    emit columnsChanged();
    rebuild();
}

void ProjectEmojiPickerModel::setCurrentEmoji(const QString& emoji) {
    if (emoji == current_) return;
    current_ = emoji;
    emit currentEmojiChanged();
    // The mark is worked out in `cells`, not stored in the rows, so no reset is needed. With no
    // rows there is no last index to name.
    if (!rows_.empty()) emit dataChanged(index(0), index(static_cast<int>(rows_.size()) - 1), {CellsRole});
}

QString ProjectEmojiPickerModel::noMatchText() const {
    return QStringLiteral("No emoji matches \u201c") + query_ + QStringLiteral("\u201d");
}

void ProjectEmojiPickerModel::rebuild() {
    beginResetModel();
    sections_ = catalog_.sections(query_.toStdString());
    rows_.clear();
    const auto per = static_cast<std::size_t>(columns_);
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        rows_.push_back(Row{.header = true, .section = s});
        const auto n = sections_[s].emojis.size();
        // With 8 columns, 19 emojis give rows of 8, 8 and 3. A section without emojis gets its
        // header alone.
        for (std::size_t first = 0; first < n; first += per)
            rows_.push_back(Row{.section = s, .first = first, .count = std::min(per, n - first)});
    }
    endResetModel();
    // Sent after the reset has ended, so a handler that reads `hasMatches` or the rows sees the
    // new ones.
    emit rowsRebuilt();
}

QString ProjectEmojiPickerModel::bestMatch() const {
    // Only a first section titled as results counts; under any other title its first emoji is no
    // match for the query.
    if (sections_.empty() || sections_.front().name != mgkit::EmojiCatalog::resultsTitle || sections_.front().emojis.empty())
        return {};
    return qs(sections_.front().emojis.front().emoji);
}

int ProjectEmojiPickerModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariantList ProjectEmojiPickerModel::cells(const Row& row) const {
    QVariantList out;
    const auto& emojis = sections_[row.section].emojis;
    for (std::size_t i = row.first; i < row.first + row.count; ++i) {
        const auto emoji = qs(emojis[i].emoji);
        out << QVariantMap{{"emoji", emoji}, {"name", qs(emojis[i].name)}, {"current", !current_.isEmpty() && emoji == current_}};
    }
    return out;
}

QVariant ProjectEmojiPickerModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    const auto& r = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case KindRole: return r.header ? QStringLiteral("header") : QStringLiteral("cells");
    case TitleRole: return r.header ? qs(sections_[r.section].name) : QString();
    case CellsRole: return r.header ? QVariantList() : cells(r);
    default: return {};
    }
}

QHash<int, QByteArray> ProjectEmojiPickerModel::roleNames() const {
    return {{KindRole, "kind"}, {TitleRole, "title"}, {CellsRole, "cells"}};
}

QVariantMap ProjectEmojiPickerModel::get(int row) const {
    QVariantMap out;
    // A row out of range gives an invalid index, and the map then holds every role name with an
    // invalid value.
    const auto i = index(row);
    for (auto [role, name] : roleNames().asKeyValueRange()) out.insert(QString::fromUtf8(name), data(i, role));
    return out;
}

} // namespace mgui
