#pragma once
// The project emoji picker's grid: the catalogue's sections for the typed query, cut into rows
// of `columns` cells under a header row each, so the view only recycles rows. The picker reports
// a choice; it sends nothing itself.

#include <string>
#include <vector>

#include <QAbstractListModel>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "MGKit/Emoji/EmojiCatalog.hpp"

namespace mgui {

class ProjectEmojiPickerModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(int columns READ columns WRITE setColumns NOTIFY columnsChanged)
    // The project's emoji now; its cells are marked.
    Q_PROPERTY(QString currentEmoji READ currentEmoji WRITE setCurrentEmoji NOTIFY currentEmojiChanged)
    Q_PROPERTY(bool hasMatches READ hasMatches NOTIFY rowsRebuilt)
    Q_PROPERTY(QString noMatchText READ noMatchText NOTIFY queryChanged)
    Q_PROPERTY(QString searchPrompt READ searchPrompt CONSTANT)
    Q_PROPERTY(QString automaticTitle READ automaticTitle CONSTANT)
    Q_PROPERTY(QString noneTitle READ noneTitle CONSTANT)

public:
    enum Role { KindRole = Qt::UserRole + 1, TitleRole, CellsRole };

    explicit ProjectEmojiPickerModel(QObject* parent = nullptr);
    // Tests give their own catalogue; else the shared one.
    explicit ProjectEmojiPickerModel(const mgkit::EmojiCatalog& catalog, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString query() const { return query_; }
    void setQuery(const QString& query);
    int columns() const { return columns_; }
    void setColumns(int columns);
    QString currentEmoji() const { return current_; }
    void setCurrentEmoji(const QString& emoji);
    bool hasMatches() const { return !sections_.empty(); }
    // "No emoji matches “query”".
    QString noMatchText() const;
    QString searchPrompt() const { return QStringLiteral("Search emoji"); }
    QString automaticTitle() const { return QStringLiteral("Pick Automatically"); }
    QString noneTitle() const { return QStringLiteral("No Emoji"); }

    const std::vector<mgkit::EmojiSection>& sections() const { return sections_; }
    // Return in the search field: the best match while the query matches, else empty.
    Q_INVOKABLE QString bestMatch() const;
    // One row's roles by name, for tests.
    Q_INVOKABLE QVariantMap get(int row) const;

signals:
    void queryChanged();
    void columnsChanged();
    void currentEmojiChanged();
    void rowsRebuilt();

private:
    struct Row {
        bool header = false;
        std::size_t section = 0, first = 0, count = 0; // the cells: emojis [first, first + count)
    };
    void rebuild();
    QVariantList cells(const Row& row) const;

    const mgkit::EmojiCatalog& catalog_;
    QString query_, current_;
    int columns_ = 8;
    std::vector<mgkit::EmojiSection> sections_;
    std::vector<Row> rows_;
};

} // namespace mgui
