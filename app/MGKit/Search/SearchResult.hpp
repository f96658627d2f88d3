#pragma once
// The records of the app-wide search: one result, a page of results with the function that
// fetches the next, what a category answers (a full list at once, or pages), one category, and
// one section of the shown results.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <QString>

#include <qcoro/qcorotask.h>

#include "MGKit/Search/SearchTarget.hpp"

namespace mgkit {

struct SearchResult {
    std::string id; // unique in the whole list, with the category's prefix
    QString title;
    QString detail;
    std::optional<QString> snippet;
    QString symbol;
    std::optional<QString> group; // the project label of a workspace result
    SearchTarget target;
};

struct SearchPage;
// Runs on the GUI thread; throws mgkit::Error when the page cannot be had.
using SearchPageFunction = std::function<QCoro::Task<SearchPage>()>;

struct SearchPage {
    std::vector<SearchResult> results;
    SearchPageFunction next; // empty: no further page
    // A part of the page that failed (one host of several): shown beside the results it kept.
    std::optional<QString> error;
};

using SearchResults = std::variant<std::vector<SearchResult>, SearchPageFunction>;

class SearchCategory {
public:
    virtual ~SearchCategory() = default;
    virtual QString id() const = 0;
    virtual QString title() const = 0;
    virtual QString symbol() const = 0;
    // The trimmed, non-empty query; returns at once. Slow work goes into the paged form.
    virtual SearchResults search(const QString& query) const = 0;
};

struct SearchSection {
    QString id, title, symbol;
    std::vector<SearchResult> results;
    bool isLoading = false;
    std::optional<QString> error;
    SearchPageFunction next;
    bool canLoadMore() const { return static_cast<bool>(next) && !isLoading; }
};

// Where `query` occurs in `text`, case and diacritics ignored, left to right without overlaps:
// (start, length) pairs in `text`'s own positions.
std::vector<std::pair<int, int>> matchRanges(const QString& text, const QString& query);
bool matchesFolded(const QString& text, const QString& query);

} // namespace mgkit
