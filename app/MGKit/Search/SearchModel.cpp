/*
 * Runs one query over the ordered categories and turns the answers into a flat list of rows. A
 * changed query goes through restart, which stores a loading section in paged_ and starts fetch
 * for each category that answers with a page function; the others are searched afresh in
 * sections(). Changes to results, folding or highlight end in showRows, which rebuilds the rows
 * from that state. generation_ and alive_ decide whether a fetch that resumes may still touch the
 * model.
 */
#include "MGKit/Search/SearchModel.hpp"

#include <algorithm>

#include <qcoro/qcorotimer.h>

namespace mgkit {

namespace {

// Values are matched to roles by position, so each row built in showRows must list its twelve
// values in this order.
const QStringList rowRoles{"kind",  "title", "detail",  "snippet", "symbol",    "count",
                           "isLoading", "collapsed", "sectionId", "resultId", "highlighted", "identifier"};

// The shown text with its matches marked: escaped rich text with the matches bold on a tint.
QString marked(const QString& text, const QString& query) {
    QString out;
    int at = 0;
    // The ranges refer to the unescaped text, so each stretch is cut out first and escaped after;
    // escaping the whole text beforehand would shift the positions.
    for (auto [start, length] : matchRanges(text, query)) {
        out += text.mid(at, start - at).toHtmlEscaped();
        out += QStringLiteral("<b style=\"background-color:rgba(10,132,255,0.25)\">") +
               text.mid(start, length).toHtmlEscaped() + QStringLiteral("</b>");
        at = start + length;
    }
    return out + text.mid(at).toHtmlEscaped();
}

} // namespace

SearchRowsModel::SearchRowsModel(QObject* parent) : RecordListModel(rowRoles, parent) {}

SearchModel::SearchModel(std::vector<std::shared_ptr<SearchCategory>> categories, QObject* parent)
    : QObject(parent), categories_(std::move(categories)), rows_(new SearchRowsModel(this)),
      alive_(std::make_shared<bool>(true)) {
    wait_ = [](std::chrono::milliseconds d) -> QCoro::Task<void> { co_await QCoro::sleepFor(d); };
}

// Fetches share this flag and read it after an await, when the model itself may be gone.
SearchModel::~SearchModel() { *alive_ = false; }

void SearchModel::setQuery(const QString& query) {
    if (query == query_) return;
    // Adding a space to "abc" updates the query property but keeps the pages and the highlight.
    const bool restarts = query.trimmed() != query_.trimmed();
    query_ = query;
    emit queryChanged();
    if (restarts) restart();
}

void SearchModel::restart() {
    ++generation_;
    highlightedId_.reset();
    paged_.clear();
    if (isActive()) {
        const auto q = trimmedQuery();
        for (const auto& c : categories_) {
            auto answer = c->search(q);
            auto* page = std::get_if<SearchPageFunction>(&answer);
            // A finished list is dropped here; sections() asks these categories again whenever it
            // is called.
            if (!page) continue;
            SearchSection s{c->id(), c->title(), c->symbol(), {}, true, std::nullopt, {}};
            // The section must be stored before fetch starts, because fetch gives up when it finds
            // none.
            paged_[c->id()] = std::move(s);
            fetch(c->id(), std::move(*page), generation_, true);
        }
    }
    showRows();
}

QCoro::Task<void> SearchModel::fetch(QString sectionId, SearchPageFunction page, unsigned generation, bool waitFirst) {
    // This copy in the coroutine frame outlives the model. After an await *alive is tested before
    // generation_, which is a member and must not be read once the model is destroyed.
    auto alive = alive_;
    if (waitFirst) {
        co_await wait_(settleTime);
        if (!*alive || generation != generation_) co_return; // typed on meanwhile
    }
    std::optional<SearchPage> got;
    std::optional<QString> failed;
    try {
        got = co_await page();
    } catch (const std::exception& e) {
        failed = QString::fromUtf8(e.what());
    }
    if (!*alive || generation != generation_) co_return;
    auto it = paged_.find(sectionId);
    if (it == paged_.end()) co_return;
    auto& s = it->second;
    s.isLoading = false;
    if (got) {
        s.results.insert(s.results.end(), got->results.begin(), got->results.end());
        s.next = std::move(got->next);
        if (got->error) s.error = got->error;
    } else {
        // The results so far and the next page stay, so the page can be asked for again.
        s.error = failed;
    }
    showRows();
}

void SearchModel::loadMore(const QString& sectionId) {
    auto it = paged_.find(sectionId);
    if (it == paged_.end() || !it->second.canLoadMore()) return;
    // Set before fetch, which may finish at once and clear it; it also holds off a second request
    // for the same page.
    it->second.isLoading = true;
    // next is copied, not moved out, so a failed fetch leaves it in place for another try.
    auto next = it->second.next;
    fetch(sectionId, std::move(next), generation_, false);
    showRows();
}

std::vector<SearchSection> SearchModel::sections() const {
    std::vector<SearchSection> out;
    if (!isActive()) return out;
    const auto q = trimmedQuery();
    for (const auto& c : categories_) {
        if (auto it = paged_.find(c->id()); it != paged_.end()) {
            out.push_back(it->second);
            continue;
        }
        // This search runs on each call, so reading hasSections or highlightedId repeats it; in
        // return they follow the source without a cache.
        auto answer = c->search(q);
        if (auto* list = std::get_if<std::vector<SearchResult>>(&answer))
            out.push_back(SearchSection{c->id(), c->title(), c->symbol(), std::move(*list), false, std::nullopt, {}});
    }
    std::erase_if(out, [](const SearchSection& s) { return s.results.empty() && !s.isLoading && !s.error; });
    return out;
}

std::vector<SearchResult> SearchModel::visibleResults() const {
    std::vector<SearchResult> out;
    for (auto& s : sections())
        if (!collapsed_.contains(s.id)) out.insert(out.end(), s.results.begin(), s.results.end());
    return out;
}

std::optional<SearchResult> SearchModel::highlightedResult() const {
    auto visible = visibleResults();
    if (visible.empty()) return std::nullopt;
    // A remembered id that is not visible is kept: the first result stands in, and the old one is
    // highlighted again if it returns.
    if (highlightedId_)
        for (auto& r : visible)
            if (QString::fromStdString(r.id) == *highlightedId_) return r;
    return visible.front();
}

QString SearchModel::highlightedResultId() const {
    auto r = highlightedResult();
    return r ? QString::fromStdString(r->id) : QString();
}

void SearchModel::setHighlightedId(const QString& id) {
    if (highlightedId_ == id) return;
    highlightedId_ = id;
    showRows();
}

void SearchModel::moveHighlight(int offset) {
    const auto visible = visibleResults();
    if (visible.empty()) return;
    const auto current = highlightedResultId().toStdString();
    auto it = std::find_if(visible.begin(), visible.end(), [&](const SearchResult& r) { return r.id == current; });
    const long long at = it == visible.end() ? 0 : it - visible.begin();
    // The highlight stops at the ends: with 5 results, 3 steps down from index 3 give 6, held to
    // 4. The empty list is ruled out above, as clamp needs an upper bound of at least 0.
    const auto to = std::clamp<long long>(at + offset, 0, static_cast<long long>(visible.size()) - 1);
    setHighlightedId(QString::fromStdString(visible[static_cast<std::size_t>(to)].id));
}

void SearchModel::toggleCollapsed(const QString& sectionId) {
    // erase returns 0 when the section was not folded. restart leaves the set alone, so a fold
    // carries over to the next query.
    if (!collapsed_.erase(sectionId)) collapsed_.insert(sectionId);
    showRows();
}

void SearchModel::showRows() {
    using Row = SearchRowsModel::Row;
    std::vector<Row> rows;
    const auto q = trimmedQuery();
    const auto highlighted = highlightedResultId();
    for (const auto& s : sections()) {
        const bool folded = collapsed_.contains(s.id);
        // 20 results with a further page to load read "20+".
        const QString count = QString::number(s.results.size()) + (s.next ? QStringLiteral("+") : QString());
        rows.push_back({"section:" + s.id, {"section", s.title, QString(), QString(), s.symbol, count, s.isLoading, folded,
                                            s.id, QString(), false, "search-section-" + s.id}});
        // Folding hides the error and "Show More" rows too, not just the results.
        if (folded) continue;
        std::optional<QString> group;
        for (const auto& r : s.results) {
            const auto id = QString::fromStdString(r.id);
            // A header appears where the group differs from that of the result before. Its key
            // uses the result's id, so a label that comes up twice still gives two distinct rows.
            if (r.group && r.group != group)
                rows.push_back({"group:" + id, {"group", *r.group, QString(), QString(), QString(), QString(), false, false,
                                                s.id, id, false, "search-group-" + *r.group}});
            group = r.group;
            rows.push_back({"result:" + id, {"result", marked(r.title, q), r.detail, r.snippet ? marked(*r.snippet, q) : QString(),
                                             r.symbol, QString(), false, false, s.id, id, id == highlighted,
                                             "search-result-" + id}});
        }
        if (s.error)
            rows.push_back({"error:" + s.id, {"error", *s.error, QString(), QString(), QStringLiteral("exclamationmark.triangle"),
                                              QString(), false, false, s.id, QString(), false, "search-error-" + s.id}});
        if (s.canLoadMore())
            rows.push_back({"more:" + s.id, {"more", QStringLiteral("Show More"), QString(), QString(), QString(), QString(),
                                             false, false, s.id, QString(), false, "search-more-" + s.id}});
    }
    rows_->show(std::move(rows));
    emit rowsChanged();
}

} // namespace mgkit
