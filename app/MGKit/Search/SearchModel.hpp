#pragma once
// The app-wide search: the query, the ordered categories, the pages of the categories that load
// page by page, the keyboard highlight and the sections the user folded. Its rows (section
// headers, group headers, results, failure lines and "Show More") are one list model that
// changes in place.
//
// Typing starts no host request until the text has stood still for a quarter second; a new
// query drops the pages and fetches of the old one, whose late answers are then ignored.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include "MGKit/Records/RecordListModel.hpp"
#include "MGKit/Search/SearchResult.hpp"

namespace mgkit {

// The shown rows: kind "section", "group", "result", "error" or "more".
class SearchRowsModel : public RecordListModel {
    Q_OBJECT
public:
    using RecordListModel::Row;
    explicit SearchRowsModel(QObject* parent = nullptr);
    void show(std::vector<Row> rows) { syncRows(std::move(rows)); }
};

class SearchModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(QString trimmedQuery READ trimmedQuery NOTIFY queryChanged)
    Q_PROPERTY(bool isActive READ isActive NOTIFY queryChanged)
    Q_PROPERTY(bool hasSections READ hasSections NOTIFY rowsChanged)
    Q_PROPERTY(QString highlightedId READ highlightedResultId WRITE setHighlightedId NOTIFY rowsChanged)
    Q_PROPERTY(QString noResultsText READ noResultsText NOTIFY queryChanged)
    Q_PROPERTY(mgkit::SearchRowsModel* rows READ rows CONSTANT)

public:
    static constexpr std::chrono::milliseconds settleTime{250};
    using Wait = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;

    explicit SearchModel(std::vector<std::shared_ptr<SearchCategory>> categories, QObject* parent = nullptr);
    ~SearchModel() override;

    QString query() const { return query_; }
    // A change of the trimmed text restarts the search; white space alone starts nothing.
    void setQuery(const QString& query);
    QString trimmedQuery() const { return query_.trimmed(); }
    bool isActive() const { return !trimmedQuery().isEmpty(); }

    std::vector<SearchSection> sections() const;
    std::vector<SearchResult> visibleResults() const;
    std::optional<SearchResult> highlightedResult() const;
    QString highlightedResultId() const;
    void setHighlightedId(const QString& id);
    const std::set<QString>& collapsed() const { return collapsed_; }
    bool hasSections() const { return !sections().empty(); }
    QString noResultsText() const { return QStringLiteral("No Results for \u201c") + trimmedQuery() + QStringLiteral("\u201d"); }
    SearchRowsModel* rows() const { return rows_; }

    Q_INVOKABLE void moveHighlight(int offset);
    Q_INVOKABLE void toggleCollapsed(const QString& sectionId);
    // Fetches the section's next page; nothing while one is loading or when there is none.
    Q_INVOKABLE void loadMore(const QString& sectionId);
    Q_INVOKABLE void clear() { setQuery(QString()); }
    // The instant categories read their sources again (the sidebar changed).
    Q_INVOKABLE void refresh() { showRows(); }

    // Tests replace the quarter-second wait.
    void setWait(Wait wait) { wait_ = std::move(wait); }

signals:
    void queryChanged();
    void rowsChanged();

private:
    void restart();
    QCoro::Task<void> fetch(QString sectionId, SearchPageFunction page, unsigned generation, bool waitFirst);
    void showRows();

    std::vector<std::shared_ptr<SearchCategory>> categories_;
    QString query_;
    std::set<QString> collapsed_;
    std::optional<QString> highlightedId_;
    std::map<QString, SearchSection> paged_;
    unsigned generation_ = 0; // a restart cancels every fetch of an older one
    Wait wait_;
    SearchRowsModel* rows_;
    std::shared_ptr<bool> alive_;
};

} // namespace mgkit
