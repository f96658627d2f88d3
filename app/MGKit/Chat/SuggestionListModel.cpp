/*
 * Turns the word being typed in a composer into list rows, and passes a chosen row or a key back
 * to the composer. A change of the text, the selection, the composer's suggestions, the host's
 * friends or the commands leads to `refresh`, which asks the composer for the matching entries and
 * rebuilds the rows from them. Without a composer given to `bind` the list is empty, and
 * `complete` and `steer` do nothing.
 */
#include "MGKit/Chat/SuggestionListModel.hpp"

#include <algorithm>

#include <QSet>

#include "MGKit/Model/HostModel.hpp"

namespace mgkit {

SuggestionListModel::SuggestionListModel(QObject* parent)
    : RecordListModel({QStringLiteral("name"), QStringLiteral("label"), QStringLiteral("hint"), QStringLiteral("description"),
                       QStringLiteral("identifier"), QStringLiteral("isHighlighted")},
                      parent) {}

void SuggestionListModel::bind(ComposerModel* composer, HostModel* host) {
    // The old watches go first, or a composer bound earlier would still refresh this list.
    for (auto& c : watches_) disconnect(c);
    watches_.clear();
    composer_ = composer;
    host_ = host;
    if (composer) {
        watches_.push_back(connect(composer, &ComposerModel::textChanged, this, &SuggestionListModel::refresh));
        watches_.push_back(connect(composer, &ComposerModel::selectionChanged, this, &SuggestionListModel::refresh));
        watches_.push_back(connect(composer, &ComposerModel::suggestionsChanged, this, &SuggestionListModel::refresh));
    }
    if (host) watches_.push_back(connect(host, &HostModel::friendsChanged, this, &SuggestionListModel::refresh));
    refresh();
}

void SuggestionListModel::setCommands(std::vector<AvailableCommand> commands) {
    if (commands_ == commands) return;
    commands_ = std::move(commands);
    refresh();
}

int SuggestionListModel::highlightedIndex() const {
    if (!composer_ || shown_.empty()) return -1;
    // Capped to the last row: a highlight of 7 with 3 entries gives row 2.
    return std::min(composer_->suggestionHighlight(), int(shown_.size()) - 1);
}

QString SuggestionListModel::identifier(const QString& prefix, const AvailableCommand& entry) {
    return (prefix == QLatin1String("/") ? QStringLiteral("slash-command-") : QStringLiteral("friend-mention-")) +
           QString::fromStdString(entry.name);
}

void SuggestionListModel::refresh() {
    shown_ = composer_ ? composer_->suggestions(commands_) : std::vector<AvailableCommand>{};
    prefix_ = composer_ ? composer_->suggestionPrefix() : QStringLiteral("/");
    // Read after `shown_` is replaced, because the index is capped by the new list's size.
    const int highlighted = highlightedIndex();
    std::vector<Row> rows;
    QSet<QString> used;
    for (std::size_t i = 0; i < shown_.size(); ++i) {
        const auto& e = shown_[i];
        const QString name = QString::fromStdString(e.name);
        // Rows need distinct ids; an agent may list one name twice.
        QString id = name;
        // A second `review` at place 3 gets the id `review#3`; its row still shows the plain name.
        if (used.contains(id)) id += QLatin1Char('#') + QString::number(i);
        used.insert(id);
        rows.push_back(Row{id,
                           {name, prefix_ + name, e.hint ? QString::fromStdString(*e.hint) : QString(),
                            QString::fromStdString(e.description), identifier(prefix_, e), int(i) == highlighted}});
    }
    // Typing a letter can drop hundreds of commands at once: past a few rows one reset is cheaper
    // than moving row by row, and the highlight starts at the top again anyway.
    QSet<QString> now;
    for (const auto& r : rows) now.insert(r.id);
    // Rows that go plus rows that come. From 20 rows to 3 of them, 17 go and none come, so the
    // list is reset; from 10 to 3, 7 go and it is synced.
    int changed = 0;
    for (int i = 0; i < count(); ++i) changed += !now.contains(value(i, QStringLiteral("name")).toString());
    changed += std::max(0, int(rows.size()) - (count() - changed));
    if (changed > 16)
        resetRows(std::move(rows));
    else
        syncRows(std::move(rows));
    emit listChanged();
}

void SuggestionListModel::complete(int row) {
    // A row outside the entries shown now is ignored.
    if (!composer_ || row < 0 || std::size_t(row) >= shown_.size()) return;
    composer_->completeSuggestion(shown_[std::size_t(row)]);
}

bool SuggestionListModel::steer(int key) {
    // The key arrives as a plain number, so it is held to the range up to `escape` before the
    // cast.
    if (!composer_ || key < 0 || key > int(ComposerKey::escape)) return false;
    return composer_->steerSuggestions(ComposerKey(key), commands_);
}

} // namespace mgkit
