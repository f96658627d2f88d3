#pragma once
// The slash-command or mention list a composer shows while such a word is typed: the entries,
// their sign, the highlighted one, and the list's height (28 points a row, at most six rows
// counted, plus 12). Rows are updated in place as the text, the cursor or the commands change.

#include <vector>

#include <QPointer>

#include "MGKit/Chat/ComposerModel.hpp"
#include "MGKit/Records/RecordListModel.hpp"

namespace mgkit {

class SuggestionListModel : public RecordListModel {
    Q_OBJECT
    Q_PROPERTY(QString prefix READ prefix NOTIFY listChanged)
    Q_PROPERTY(bool isShown READ isShown NOTIFY listChanged)
    Q_PROPERTY(int highlightedIndex READ highlightedIndex NOTIFY listChanged)
    Q_PROPERTY(qreal listHeight READ listHeight NOTIFY listChanged)
public:
    explicit SuggestionListModel(QObject* parent = nullptr);

    void bind(ComposerModel* composer, HostModel* host);
    void setCommands(std::vector<AvailableCommand> commands);
    const std::vector<AvailableCommand>& shown() const noexcept { return shown_; }
    const std::vector<AvailableCommand>& commands() const noexcept { return commands_; }

    QString prefix() const { return prefix_; }
    bool isShown() const { return !shown_.empty(); }
    int highlightedIndex() const;
    static qreal height(int entries) { return 28.0 * std::min(entries, 6) + 12.0; }
    qreal listHeight() const { return height(int(shown_.size())); }

    Q_INVOKABLE void complete(int row);
    // The suggestion keys, as ComposerKey values; true when a list was shown and took the key.
    Q_INVOKABLE bool steer(int key);
    static QString identifier(const QString& prefix, const AvailableCommand& entry);

signals:
    void listChanged();

private:
    void refresh();

    QPointer<ComposerModel> composer_;
    QPointer<HostModel> host_;
    std::vector<QMetaObject::Connection> watches_;
    std::vector<AvailableCommand> commands_;
    std::vector<AvailableCommand> shown_;
    QString prefix_ = QStringLiteral("/");
};

} // namespace mgkit
