// The app-wide search: restarts, paging, highlight and folding over categories of the test's
// own, the match ranges, the workspace and settings categories over fixture hosts, and the chat
// category against two real mgd hosts.
#include <filesystem>
#include <fstream>

#include <qcoro/qcorotimer.h>

#include "directory_support.hpp"
#include "MGKit/Search/SearchCategories.hpp"
#include "MGKit/Search/SearchModel.hpp"

namespace mgkit::testing {
namespace { namespace MG_UNITY_ID {

// The id doubles as the title, so the word a query matches is also the word the expectations list.
SearchResult result(std::string id, std::optional<QString> group = std::nullopt) {
    SearchResult r;
    r.id = std::move(id);
    r.title = QString::fromStdString(r.id);
    r.group = std::move(group);
    r.target = SearchTarget{SearchTarget::Setting{r.title}};
    return r;
}

// Answers with a finished list, so its results are there as soon as the query is set, without an
// event loop turn.
struct Instant : SearchCategory {
    std::vector<SearchResult> results;
    QString id() const override { return "instant"; }
    QString title() const override { return "Instant"; }
    QString symbol() const override { return "star"; }
    SearchResults search(const QString& q) const override {
        std::vector<SearchResult> out;
        for (const auto& r : results)
            if (matchesFolded(r.title, q)) out.push_back(r);
        return out;
    }
};

// Pages of two results each, three pages; counts the pages fetched and the queries asked. The
// pages keep their state alive themselves: a page may finish after its test is gone.
struct Paged : SearchCategory {
    // Held by shared pointer in the category, in the page functions and in the running coroutines,
    // so a test can change failFirst or read the count while pages are in flight.
    struct State {
        int fetched = 0;
        bool failFirst = false;
    };
    std::shared_ptr<State> state = std::make_shared<State>();
    // Written from the const search. It records a query when the category is asked, whether or not
    // its page ever finishes.
    mutable QStringList asked;
    QString id() const override { return "paged"; }
    QString title() const override { return "Paged"; }
    QString symbol() const override { return "moon"; }
    SearchResults search(const QString& q) const override {
        asked << q;
        // Hands back a function for the first page instead of results. Nothing is fetched until
        // the model calls it.
        return page(state, q, 0);
    }
    // The parameters are taken by value because a coroutine copies them into its frame. References
    // could dangle once it is suspended.
    static QCoro::Task<SearchPage> fetch(std::shared_ptr<State> state, QString q, int n) {
        // Counted before the first suspension, so a test sees a started fetch right after the call
        // that caused it.
        ++state->fetched;
        // A real suspension, which lets a test observe the loading state and set a newer query
        // before this page arrives.
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (state->failFirst && n == 0) throw Error(std::string("host gone"));
        SearchPage p;
        p.results = {result(q.toStdString() + "-" + std::to_string(n) + "a"), result(q.toStdString() + "-" + std::to_string(n) + "b")};
        // Pages 0 and 1 offer a successor and page 2 leaves next empty, which ends the paging
        // after six results.
        if (n < 2) p.next = page(state, q, n + 1);
        co_return p;
    }
    static SearchPageFunction page(std::shared_ptr<State> state, QString q, int n) {
        // The lambda is not a coroutine itself. It calls one that owns copies of the arguments, so
        // the closure may be destroyed while the page is still loading.
        return [state, q, n]() { return fetch(state, q, n); };
    }
};

struct Search : ::testing::Test {
    std::shared_ptr<Instant> instant = std::make_shared<Instant>();
    std::shared_ptr<Paged> paged = std::make_shared<Paged>();
    std::unique_ptr<SearchModel> m;
    Search() {
        // "ap" matches apple and apricot but not avocado, "apr" matches apricot alone, and "x" and
        // "y" match none. The tests choose their queries by this.
        instant->results = {result("apple", QString("fruit")), result("apricot", QString("fruit")), result("avocado")};
        // The order of the categories is the order of the sections, which the expected lists rely
        // on.
        m = std::make_unique<SearchModel>(std::vector<std::shared_ptr<SearchCategory>>{instant, paged});
        // Replaces the model's wait with one that ends at once, so the search starts within
        // setQuery and the tests can look at its first state without spinning.
        m->setWait([](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; });
    }
    std::vector<std::string> visible() const {
        std::vector<std::string> out;
        for (const auto& r : m->visibleResults()) out.push_back(r.id);
        return out;
    }
    // Also true when there are no sections at all. It is meaningful after a setQuery that has
    // already put up a loading section.
    bool loaded() const {
        auto s = m->sections();
        return std::none_of(s.begin(), s.end(), [](const SearchSection& x) { return x.isLoading; });
    }
};

TEST_F(Search, WhiteSpaceStartsNothingAndANewQueryDropsTheOldPages) {
    m->setQuery(" \n ");
    EXPECT_FALSE(m->isActive());
    EXPECT_TRUE(m->sections().empty());
    EXPECT_TRUE(paged->asked.isEmpty());

    m->setQuery("ap");
    ASSERT_EQ(m->sections().size(), 2u);
    EXPECT_TRUE(m->sections()[1].isLoading); // a loading section shows with no results yet
    m->setQuery("ap "); // only white space more: nothing new
    EXPECT_EQ(paged->asked, QStringList{"ap"});
    m->setQuery("apr"); // before the first page came
    // The page for "ap" may still arrive during this spin, and its results must be discarded.
    ASSERT_TRUE(spinUntil([&] { return loaded(); }));
    EXPECT_EQ(visible(), (std::vector<std::string>{"apricot", "apr-0a", "apr-0b"})); // nothing of "ap"
    EXPECT_EQ(paged->asked, (QStringList{"ap", "apr"}));
}

TEST_F(Search, HighlightMovesWithoutWrappingAndStartsOverOnRestart) {
    m->setQuery("ap");
    ASSERT_TRUE(spinUntil([&] { return loaded(); }));
    EXPECT_EQ(m->highlightedResultId(), "apple");
    m->moveHighlight(-1);
    EXPECT_EQ(m->highlightedResultId(), "apple");
    // The visible results are apple, apricot, ap-0a and ap-0b, so two steps down cross from the
    // first section into the second.
    m->moveHighlight(2);
    EXPECT_EQ(m->highlightedResultId(), "ap-0a");
    m->moveHighlight(50);
    EXPECT_EQ(m->highlightedResultId(), "ap-0b");
    m->setQuery("apr");
    // No spin comes before this: the highlight moves to the first instant result while the page is
    // still loading.
    EXPECT_EQ(m->highlightedResultId(), "apricot");
    // The new query's page, in flight, ends before the test does.
    ASSERT_TRUE(spinUntil([&] { return loaded(); }));
}

TEST_F(Search, FoldedSectionsKeepTheirHeaderAcrossQueries) {
    m->setQuery("ap");
    ASSERT_TRUE(spinUntil([&] { return loaded(); }));
    m->toggleCollapsed("instant");
    // Folding takes the results out of the visible list, and so out of the highlight's reach, but
    // the section stays.
    EXPECT_EQ(visible(), (std::vector<std::string>{"ap-0a", "ap-0b"}));
    EXPECT_EQ(m->sections().size(), 2u);
    m->setQuery("apr");
    ASSERT_TRUE(spinUntil([&] { return loaded(); }));
    EXPECT_EQ(visible(), (std::vector<std::string>{"apr-0a", "apr-0b"}));
    // The rows: the folded header alone, then the paged section with its count and "Show More".
    auto* rows = m->rows();
    QStringList kinds;
    for (int i = 0; i < rows->count(); ++i) kinds << rows->value(i, "kind").toString();
    // The "more" row stands for the further page the paged section still offers. A folded section
    // contributes its header only.
    EXPECT_EQ(kinds, (QStringList{"section", "section", "result", "result", "more"}));
    // The plus says that the count covers the loaded results and that more can be fetched.
    EXPECT_EQ(rows->value(1, "count").toString(), "2+");
    EXPECT_EQ(rows->value(0, "identifier").toString(), "search-section-instant");
}

TEST_F(Search, PagesLoadOneAtATimeAndAFailureKeepsWhatCame) {
    // No instant title contains an x, so that section is left out and the paged one stands at
    // index 0 below.
    m->setQuery("x");
    ASSERT_TRUE(spinUntil([&] { return loaded(); }));
    const int before = paged->state->fetched;
    m->loadMore("paged");
    m->loadMore("paged"); // a page is loading: nothing more
    m->loadMore("nobody");
    // Three calls, one fetch: the second finds a page already loading and the third names no
    // section.
    EXPECT_EQ(paged->state->fetched, before + 1);
    ASSERT_TRUE(spinUntil([&] { return loaded(); }));
    m->loadMore("paged");
    ASSERT_TRUE(spinUntil([&] { return loaded(); }));
    EXPECT_EQ(visible().size(), 6u);
    EXPECT_FALSE(m->sections()[0].canLoadMore()); // the last page is in
    // With no further page the count is final and loses its plus.
    EXPECT_EQ(m->rows()->value(0, "count").toString(), "6");

    paged->state->failFirst = true;
    m->setQuery("y");
    ASSERT_TRUE(spinUntil([&] { return loaded(); }));
    // A section without results normally goes, but one with an error stays so that the message can
    // be shown.
    ASSERT_EQ(m->sections().size(), 1u);
    EXPECT_EQ(m->sections()[0].error, QString("host gone"));
    EXPECT_TRUE(m->sections()[0].results.empty());
}

TEST(SearchMatching, CaseAndAccentsAreIgnoredAndMatchesDoNotOverlap) {
    using R = std::vector<std::pair<int, int>>;
    // A range is an offset and a length in the text as written, not in its folded form, so it can
    // be used to mark the original.
    EXPECT_EQ(matchRanges("Café au lait", "cafe"), (R{{0, 4}}));
    EXPECT_EQ(matchRanges("ÉCOLE", "ecole"), (R{{0, 5}}));
    // The scan goes on behind a match, giving {0, 2} and {2, 2}. Going on one character further
    // would add an overlapping {1, 2}.
    EXPECT_EQ(matchRanges("aaaa", "aa"), (R{{0, 2}, {2, 2}}));
    // An empty query gives no range at all, rather than an empty one at each position.
    EXPECT_EQ(matchRanges("abc", ""), R{});
    EXPECT_TRUE(matchesFolded("feature/login", "FEAT"));
}

struct WorkspaceSearch : FixtureDirectory {};

TEST_F(WorkspaceSearch, FindsByBranchProjectOrTagInProjectOrder) {
    HostSnapshot s;
    // Listed with "app 10" first. The results must put "app 2" before it, which neither this order
    // nor a plain text comparison would do.
    s.projects = {project("p10", "app 10"), project("p2", "app 2")};
    auto a = workspace("w1", "p10", "login");
    auto b = workspace("w2", "p2", "signup");
    b.tags = {"urgent", "ui"};
    b.lastActivityAt = 5;
    // Its title comes from the last folder of the worktree path, and "copy" finds it through the
    // same text. Its later activity, 9 against 5, puts it before w2 within the project.
    auto c = workspace("w3", "p2");
    c.worktreePath = "/trees/app-2-copy";
    c.lastActivityAt = 9;
    s.workspaces = {a, b, c};
    add("local", s);
    WorkspaceSearchCategory category(d.get());
    auto ids = [&](const QString& q) {
        std::vector<std::string> out;
        // Kept in a variable because std::get returns a reference into the variant. Looping over a
        // temporary could leave that reference dangling.
        const auto answer = category.search(q);
        for (const auto& r : std::get<std::vector<SearchResult>>(answer)) out.push_back(r.id);
        return out;
    };
    EXPECT_EQ(ids("app"), (std::vector<std::string>{"workspace:local/w3", "workspace:local/w2", "workspace:local/w1"}));
    // std::get throws if the category answers with a page function, so this also checks that the
    // results come at once.
    const auto urgent = std::get<std::vector<SearchResult>>(category.search("URG"));
    ASSERT_EQ(urgent.size(), 1u);
    // One tag matched, but the detail lists all of the workspace's tags.
    EXPECT_EQ(urgent[0].detail, "urgent, ui");
    EXPECT_EQ(urgent[0].group, QString("app 2")); // one host: no host name
    EXPECT_EQ(ids("copy"), std::vector<std::string>{"workspace:local/w3"});
    const auto copy = category.search("copy");
    EXPECT_EQ(std::get<std::vector<SearchResult>>(copy)[0].title, "app-2-copy");

    SettingsSearchCategory settings({{"notify", "Notifications", "Chats · Alerts", {"bell", "sound"}, "bell"}});
    // The word occurs only among the entry's keywords, not in its title or detail, and the case
    // differs.
    const auto found = std::get<std::vector<SearchResult>>(settings.search("SOUND"));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].id, "setting:notify");
    EXPECT_EQ(found[0].detail, "Chats · Alerts");
}

TEST_F(TwoLiveHosts, ChatSearchFindsAJournalWordAndKeepsOneHostsHitsWhenTheOtherFails) {
    auto chatWith = [&](HostModel* h, Daemon& daemon, const std::string& words) {
        // The words go into the JSON unescaped, so they must contain no quotes or backslashes.
        saveScriptedAgent(daemon, *h, R"({"turns": [[{"text": ")" + words + R"("}]]})");
        auto chat = await(h->createSession(std::nullopt, "scripted", std::nullopt));
        await(h->prompt(chat.id, {mg_proto::domain::prompt::Text{"tell me"}}));
        // Waits for the turn to end so that the whole reply exists before the search. It is an
        // EXPECT because an ASSERT returns without a value, which does not compile in a lambda
        // that returns the chat id.
        EXPECT_TRUE(spinUntil([&] { return h->sessions().at(chat.id).activity == AgentActivity::Idle; }, 30s));
        return chat.id;
    };
    const auto localChat = chatWith(l, local, "the marmalade is ready");
    chatWith(r, remote, "more marmalade here");

    SearchModel m({std::make_shared<ChatSearchCategory>(d.get())});
    m.setWait([](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; });
    m.setQuery("marmalade");
    ASSERT_TRUE(spinUntil([&] { return !m.sections().empty() && !m.sections()[0].isLoading; }, 30s));
    auto hits = m.sections()[0].results;
    ASSERT_EQ(hits.size(), 2u) << (m.sections()[0].error ? m.sections()[0].error->toStdString() : "");
    // Looked up by the id's prefix, host and then chat, because the order of hits from different
    // hosts is not fixed here.
    const auto mine = std::find_if(hits.begin(), hits.end(), [&](const SearchResult& x) {
        return x.id.starts_with("chat:local/" + localChat + "/");
    });
    ASSERT_NE(mine, hits.end());
    EXPECT_EQ(mine->symbol, "sparkles");
    EXPECT_TRUE(mine->snippet && mine->snippet->contains("marmalade"));
    EXPECT_EQ(mine->detail, "Chats · " + l->hostNameText()); // two hosts: the host is named

    // The remote host goes away after the search started: the local hits stay, with its error.
    SearchModel again({std::make_shared<ChatSearchCategory>(d.get())});
    // The wait runs after the query is set and before the hosts are asked, so stopping the daemon
    // here makes it vanish in the middle of a search. The short sleep lets the event loop run
    // before the search goes on.
    again.setWait([&](std::chrono::milliseconds) -> QCoro::Task<void> {
        remote.stop();
        co_await QCoro::sleepFor(std::chrono::milliseconds(50));
    });
    again.setQuery("marmalade");
    ASSERT_TRUE(spinUntil([&] { return !again.sections().empty() && !again.sections()[0].isLoading; }, 30s));
    const auto s = again.sections()[0];
    // One section carries both the remaining hit and the error, so a failing host must not clear
    // the results of the other.
    EXPECT_EQ(s.results.size(), 1u);
    ASSERT_TRUE(s.error);
    // The error begins with the host's name, since the section is shared by both hosts.
    EXPECT_TRUE(s.error->startsWith(r->hostNameText())) << s.error->toStdString();
}

} } // namespace
} // namespace mgkit::testing
