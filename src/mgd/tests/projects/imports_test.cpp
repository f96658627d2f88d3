// Imports from Orca and Paseo: the readers on fixtures the tests write (real SQLite databases and
// JSON files), and whole imports through the real daemon.
#include "fixture.hpp"

#include <sqlite3.h>

#include "mg_proto/domain/session.hpp"
#include "mgd/imports/candidate.hpp"
#include "mgd/imports/orca.hpp"
#include "mgd/imports/paseo.hpp"

namespace mgd::projects_testing {
namespace {

using imports::Candidate;
using mg_proto::json::Value;
using Strings = std::vector<std::string>;

// Environment changes for the life of the object; the daemons started meanwhile inherit them.
using Env = testing::ScopedEnv;

// The path as a quoted and escaped JSON string, so the fixtures can splice it into hand-written
// JSON as a value or as an object key.
std::string q(const fs::path& p) { return mg_proto::json::to_text(p.string()); }

// An Orca profile database with the two documents; the connection stays open in WAL mode, so
// what it wrote may still lie only in the "-wal" file.
class OrcaProfile {
public:
    // A document passed as nullopt leaves its row out, which is how a test gets a database without
    // worktreeMeta. The payload goes in unparsed, so invalid JSON can be stored too.
    OrcaProfile(const fs::path& file, const std::optional<std::string>& repos, const std::optional<std::string>& meta) {
        fs::create_directories(file.parent_path());
        if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK)
            throw std::runtime_error("cannot open the fixture database");
        exec("PRAGMA journal_mode=WAL");
        // With automatic checkpoints off, the table and rows written below are not moved into the
        // main file while the connection is open. A reader that looked at the main file alone
        // would miss them.
        exec("PRAGMA wal_autocheckpoint=0");
        // The domain is the primary key, so a second document under the same name fails the
        // insert. The column "other" stays NULL in the rows written here.
        exec("CREATE TABLE profile_state_documents (domain TEXT PRIMARY KEY, payload TEXT NOT NULL, other INTEGER)");
        if (repos)
            insert("repos", *repos);
        if (meta)
            insert("worktreeMeta", *meta);
    }
    // Closing the last connection makes SQLite checkpoint the log and delete the "-wal" file. A
    // test that wants the database as a running writer leaves it must keep this object alive until
    // the read is over.
    ~OrcaProfile() { sqlite3_close(db_); }

private:
    void exec(const std::string& sql) {
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
    }
    // Binds the values instead of building SQL text, so the quotes inside the JSON need no
    // escaping. If the prepare fails, st stays null, the step then returns something other than
    // SQLITE_DONE, and the insert still ends in the throw.
    void insert(const std::string& domain, const std::string& payload) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, "INSERT INTO profile_state_documents (domain, payload) VALUES (?1, ?2)", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, domain.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, payload.c_str(), -1, SQLITE_TRANSIENT);
        // The result is kept so that the statement is finalized on success and on failure alike,
        // before the throw.
        int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db_));
    }
    sqlite3* db_ = nullptr;
};

TEST(ImportOrder, MainCheckoutsFirstThenPathsByComponent) {
    // A candidate with no name, no pin and no lane. It counts as a whole repository when both
    // paths are equal, as in c("/z", "/z"); c("/a", "/a/wt") is a worktree of /a.
    auto c = [](const char* repo, const char* path) { return Candidate{repo, path, std::nullopt, false, std::nullopt}; };
    struct Case {
        const char* what;
        std::vector<Candidate> in;
        Strings out;
    };
    // In the first case plain text order would put "/src/app-b" first, since '-' (0x2D) sorts
    // before '/' (0x2F). By component, "app" is a prefix of "app-b" and so comes first. In the
    // last case the bytes decide: B is 0x42, b is 0x62, and é starts with 0xC3.
    const Case cases[] = {
        {"component order, not text order", {c("/src/app-b", "/src/app-b"), c("/src/app/b", "/src/app/b")},
         {"/src/app/b", "/src/app-b"}},
        {"whole repositories first", {c("/a", "/a/wt"), c("/z", "/z"), c("/a", "/a")}, {"/a", "/z", "/a/wt"}},
        {"whole repositories first even when they sort later", {c("/a", "/a/wt"), c("/z", "/z")}, {"/z", "/a/wt"}},
        {"a prefix in whole components first", {c("/w/x", "/w/ab/c"), c("/w/x", "/w/ab")}, {"/w/ab", "/w/ab/c"}},
        {"bytes, not letters", {c("/r", "/r/b"), c("/r", "/r/B"), c("/r", "/r/é")}, {"/r/B", "/r/b", "/r/é"}},
    };
    for (const auto& cs : cases) {
        auto list = cs.in;
        imports::sort_candidates(list);
        Strings got;
        for (const auto& x : list)
            got.push_back(x.path.string());
        EXPECT_EQ(got, cs.out) << cs.what;
    }
    // Equal keys keep their order.
    std::vector<Candidate> same{Candidate{"/r", "/r/x", "first", false, {}}, Candidate{"/r", "/r/x", "second", false, {}}};
    imports::sort_candidates(same);
    EXPECT_EQ(same[0].name, "first");
}

TEST(OrcaReader, ReadsLocalWorktreesAndPlainFoldersFromACopy) {
    TempDir dir;
    // "gone" and "app.wt/missing" are named in the data below but not created, so they must drop
    // out for want of a folder. "app.wt/other" does exist, so it can drop out only because of its
    // entry.
    for (const char* f : {"app", "app.wt/done", "app.wt/review", "app.wt/other", "app.wt/doing", "notes", "listed"})
        fs::create_directories(dir / f);
    const fs::path db = dir / "orca/profile-state.db";
    // r1 has no kind and is a repository; r2, r3 and r4 are plain folders, r4 without a folder on
    // disk. The entries with a number as id or as kind must be passed over without failing the
    // whole read.
    std::string repos = "[{\"id\":\"r1\",\"path\":" + q(dir / "app") + "},{\"id\":\"r2\",\"path\":" + q(dir / "notes") +
                        ",\"kind\":\"folder\"},{\"id\":\"r3\",\"path\":" + q(dir / "listed") +
                        ",\"kind\":\"folder\"},{\"id\":7,\"path\":\"/x\"},{\"id\":\"r4\",\"path\":" + q(dir / "gone") +
                        ",\"kind\":\"folder\"},{\"id\":\"r5\",\"path\":\"/nowhere\",\"kind\":5}]";
    // Metadata keys have the form "repo id::path", and q turns the joined text into a JSON key.
    auto key = [&](const char* repo, const fs::path& p) { return q(std::string(repo) + "::" + p.string()); };
    // One entry for each rule: a lane with a pin, the host "local", another host (dropped), an
    // unknown lane with a pin that is no boolean (Doing, not pinned), and a host that is no string
    // (kept). The unknown repository r9, a key without "::" and a missing folder add nothing.
    std::string meta = "{" + key("r1", dir / "app.wt/done") + ":{\"workspaceStatus\":\"completed\",\"isPinned\":true}," +
                       key("r1", dir / "app.wt/review") + ":{\"workspaceStatus\":\"to-review\",\"hostId\":\"local\"}," +
                       key("r1", dir / "app.wt/other") + ":{\"workspaceStatus\":\"done\",\"hostId\":\"laptop-2\"}," +
                       key("r1", dir / "app.wt/doing") + ":{\"workspaceStatus\":\"finished?\",\"isPinned\":\"yes\"}," +
                       key("r1", dir / "app") + ":{\"hostId\":7}," + key("r3", dir / "listed") +
                       ":{\"workspaceStatus\":\"in-review\"}," + key("r9", dir / "app") + ":{}," +
                       "\"no separator\":{}," + key("r1", dir / "app.wt/missing") + ":{}}";
    OrcaProfile profile(db, repos, meta);

    auto got = imports::orca::read(db);
    using S = dom::WorkspaceStatus;
    // Whole repositories and plain folders lead, then the worktrees by path. "notes" has no
    // metadata entry and gets Done, while "listed" takes Review from its entry and still appears
    // just once. "app" has an entry without a lane and gets Doing.
    std::vector<Candidate> want{
        {dir / "app", dir / "app", std::nullopt, false, S::Doing},
        {dir / "listed", dir / "listed", std::nullopt, false, S::Review},
        {dir / "notes", dir / "notes", std::nullopt, false, S::Done},
        {dir / "app", dir / "app.wt/doing", std::nullopt, false, S::Doing},
        {dir / "app", dir / "app.wt/done", std::nullopt, true, S::Done},
        {dir / "app", dir / "app.wt/review", std::nullopt, false, S::Review},
    };
    EXPECT_EQ(got, want);
    EXPECT_TRUE(fs::exists(db.string() + "-wal")); // read while its writer still holds it open
}

// A broken database has to end in an exception, not in an empty list. An empty expected text
// accepts any message, as for the invalid JSON, where just the failure itself matters.
TEST(OrcaReader, FailuresCarryTheDatabasesMessage) {
    TempDir dir;
    struct Case {
        const char* what;
        std::optional<std::string> repos, meta;
        std::string error;
    };
    const Case cases[] = {
        {"no worktreeMeta row", "[]", std::nullopt, "Query returned no rows"},
        {"invalid JSON", "[{]", "{}", ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A folder of its own for each case: the profile creates its table without IF NOT EXISTS,
        // so a second profile on the same file would throw in the constructor.
        auto db = dir / std::to_string(n++) / "profile-state.db";
        OrcaProfile profile(db, c.repos, c.meta);
        try {
            imports::orca::read(db);
            // Reached when the read returned normally. The other outcome, an exception, skips this
            // line and goes to the catch below.
            ADD_FAILURE() << c.what;
        } catch (const std::exception& e) {
            if (!c.error.empty()) {
                EXPECT_EQ(std::string(e.what()), c.error) << c.what;
            }
        }
    }
    try {
        imports::orca::read(dir / "none/profile-state.db");
        ADD_FAILURE() << "a missing database was read";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "no data of Orca was found on this host");
    }
    EXPECT_FALSE(fs::exists(dir / "none")); // nothing written beside the profile
}

// PASEO_HOME wins over the default and its leading "~" stands for HOME; an absolute path is taken
// as it is. The inner blocks end each setting before the next one starts. The folders need not
// exist for home() to name them.
TEST(PaseoReader, HomeFolderAndDataFiles) {
    TempDir dir;
    Env home("HOME", (dir / "home").c_str());
    {
        Env paseo("PASEO_HOME", "~/tools/paseo");
        EXPECT_EQ(imports::paseo::home(), dir / "home/tools/paseo");
    }
    {
        Env paseo("PASEO_HOME", "/opt/paseo");
        EXPECT_EQ(imports::paseo::home(), fs::path("/opt/paseo"));
    }
    Env paseo("PASEO_HOME", nullptr);
    EXPECT_EQ(imports::paseo::home(), dir / "home/.paseo");

    struct Case {
        const char* what;
        std::string projects, workspaces, error;
    };
    // Each case breaks one of the two files and leaves "[]" in the other, so the error can come
    // from the broken one alone. The duplicate is refused although the entry has both fields it
    // needs.
    const Case cases[] = {
        {"missing field", R"([{"projectId":"p"}])", "[]", "missing field `rootPath`"},
        {"duplicate field", R"([{"projectId":"p","rootPath":"/a","projectId":"q"}])", "[]", "duplicate field `projectId`"},
        {"text after the array", "[] x", "[]", "trailing characters"},
        {"workspace without cwd", "[]", R"([{"projectId":"p"}])", "missing field `cwd`"},
    };
    int n = 0;
    for (const auto& c : cases) {
        auto h = dir / std::to_string(n++);
        write_file(h / "projects/projects.json", c.projects);
        write_file(h / "projects/workspaces.json", c.workspaces);
        try {
            imports::paseo::read_from(h);
            ADD_FAILURE() << c.what;
        } catch (const std::exception& e) {
            // Looks for the text within the message, so whatever else the message says around it
            // does not matter to the test.
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << c.what << ": " << e.what();
        }
    }
    // projects.json is valid here, which leaves the absent workspaces.json as the one cause of the
    // failure. It must be reported with the system's text and not be taken for an empty list.
    auto h = dir / "no-workspaces";
    write_file(h / "projects/projects.json", "[]");
    try {
        imports::paseo::read_from(h);
        ADD_FAILURE() << "read without workspaces.json";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos) << e.what();
    }
}

// The Paseo fixture of the daemon test: a repository with a worktree, a separate clone listed as
// one of its workspaces, a plain folder with a custom name, and entries that add nothing.
struct PaseoFixture {
    TempDir dir;
    fs::path alpha, feature, clone, beta;

    // Builds the folders in a temporary directory of its own and writes just the two data files
    // under paseo_home. Four folders should come out of an import: alpha, beta, feature and clone.
    explicit PaseoFixture(const fs::path& paseo_home) {
        alpha = make_repo(dir.path(), "alpha");
        git(alpha, {"worktree", "add", "-q", "-b", "feature", (dir / "alpha.worktrees/feature").string()});
        feature = dir / "alpha.worktrees/feature";
        clone = dir / "clone";
        // A clone has its own git directory, so git does not count it among alpha's worktrees,
        // even though the data below lists it under alpha's project p1.
        git(dir.path(), {"clone", "-q", alpha.string(), clone.string()});
        beta = dir / "beta";
        fs::create_directories(beta);
        // gamma and old exist on disk, so that "archivedAt" is what keeps them out and not a
        // missing folder.
        fs::create_directories(dir / "gamma");
        fs::create_directories(dir / "old");
        write_file(paseo_home / "projects/projects.json",
                   "[{\"projectId\":\"p1\",\"rootPath\":" + q(alpha) + ",\"customName\":\"Alpha!\",\"extra\":[1]}," +
                       "{\"projectId\":\"p2\",\"rootPath\":" + q(beta) + ",\"customName\":\"Beta!\"}," +
                       "{\"projectId\":\"p3\",\"rootPath\":" + q(dir / "gamma") + ",\"archivedAt\":\"2025-01-01\"}]");
        // The first three entries count, and the pin on feature ends up on its project alpha. The
        // rest add nothing: old is archived, gamma belongs to an archived project, p9 is no known
        // project, and the last folder does not exist.
        write_file(paseo_home / "projects/workspaces.json",
                   "[{\"projectId\":\"p1\",\"cwd\":" + q(feature) + ",\"pinnedAt\":\"2025-02-02\"}," +
                       "{\"projectId\":\"p1\",\"cwd\":" + q(alpha) + ",\"pinnedAt\":null}," +
                       "{\"projectId\":\"p1\",\"cwd\":" + q(clone) + "}," +
                       "{\"projectId\":\"p1\",\"cwd\":" + q(dir / "old") + ",\"archivedAt\":\"2025-03-03\"}," +
                       "{\"projectId\":\"p3\",\"cwd\":" + q(dir / "gamma") + "}," +
                       "{\"projectId\":\"p9\",\"cwd\":" + q(beta) + "}," +
                       "{\"projectId\":\"p2\",\"cwd\":" + q(dir / "missing") + "}]");
    }
};

dom::ImportReport import_request(Client& c, dom::ImportSource source, bool dry_run) {
    return as<dom::ImportReport>(c.call(Request::make<K::ProjectsImport>(req::ProjectsImport{source, dry_run})));
}

Strings import_sources(Client& c) {
    Strings out;
    // Kept in a local because the loop walks an array that lives inside it.
    const Value info = c.call(Request::make<K::HostInfo>());
    for (const auto& s : info.find("importSources")->as_array())
        out.push_back(s.as_string());
    return out;
}

TEST(ProjectImport, PaseoDryRunThenImportThenNothingNew) {
    // These must come before the Host, since the daemon takes over the environment as it is when
    // it starts. Settings of the machine that runs the test would otherwise lead it to real data.
    Env paseo_home("PASEO_HOME", nullptr);
    Env orca("MG_ORCA_DATA", nullptr);
    Env xdg("XDG_CONFIG_HOME", nullptr);
    Host host;
    Client client(host, host.token());
    hold_emoji_picker(client);
    Api api{client};
    // Asked again after the fixture is written, the same running daemon answers "paseo", so the
    // sources are looked up anew and not fixed at its start.
    EXPECT_EQ(import_sources(client), Strings{});
    PaseoFixture fx(host.home() / ".paseo");
    EXPECT_EQ(import_sources(client), Strings{"paseo"});

    // The repository itself is a project already: its custom name is not applied.
    auto alpha = api.add(fx.alpha);
    event_names(client);

    auto dry = import_request(client, dom::ImportSource::Paseo, true);
    // The candidate order: beta is a project's own folder and goes first. feature and clone are
    // both listed under alpha, and "alpha.worktrees" sorts before "clone".
    const Strings news{fx.beta.string(), fx.feature.string(), fx.clone.string()};
    EXPECT_EQ(dry.existing, Strings{fx.alpha.string()});
    EXPECT_EQ(dry.imported, news);
    EXPECT_TRUE(dry.failed.empty());
    EXPECT_EQ(api.projects().size(), 1u);
    EXPECT_TRUE(event_names(client).empty()); // a dry run changes nothing

    auto real = import_request(client, dom::ImportSource::Paseo, false);
    EXPECT_EQ(real.existing, Strings{fx.alpha.string()});
    EXPECT_EQ(real.imported, news);
    // The text after << is evaluated only when the check fails, so at(0) is not reached on an
    // empty list.
    EXPECT_TRUE(real.failed.empty()) << real.failed.at(0).error;

    // The list holds alpha from the call above, then the two projects the import added, in the
    // order it added them.
    auto projects = api.projects();
    ASSERT_EQ(projects.size(), 3u);
    EXPECT_EQ(projects[0].id, alpha.id);
    EXPECT_FALSE(projects[0].displayName);
    EXPECT_TRUE(projects[0].pinned); // its worktree was pinned
    EXPECT_EQ(projects[1].repoPath, fx.beta.string());
    EXPECT_EQ(projects[1].displayName, "Beta!");
    EXPECT_FALSE(projects[1].isGit);
    EXPECT_FALSE(projects[1].pinned);
    EXPECT_EQ(projects[2].repoPath, fx.clone.string()); // not a worktree of alpha: a project of its own
    EXPECT_TRUE(projects[2].isGit);
    EXPECT_FALSE(projects[2].displayName); // the custom name belongs to alpha

    std::map<std::string, dom::Workspace> by_path;
    for (const auto& w : api.workspaces())
        by_path[w.worktreePath] = w;
    // The main workspaces of alpha, beta and clone, and the worktree feature. The Paseo data names
    // no lanes, so all four are expected to be Done.
    ASSERT_EQ(by_path.size(), 4u);
    EXPECT_EQ(by_path.at(fx.feature.string()).projectId, alpha.id);
    EXPECT_EQ(by_path.at(fx.feature.string()).branch, "feature");
    EXPECT_FALSE(by_path.at(fx.feature.string()).isMain);
    EXPECT_EQ(by_path.at(fx.clone.string()).projectId, projects[2].id);
    EXPECT_TRUE(by_path.at(fx.clone.string()).isMain);
    for (const auto& [path, w] : by_path)
        EXPECT_EQ(w.status, dom::WorkspaceStatus::Done) << path;

    // A repeated import finds all four folders known, reports them in candidate order and adds no
    // second project for any of them.
    auto again = import_request(client, dom::ImportSource::Paseo, false);
    EXPECT_EQ(again.existing, (Strings{fx.alpha.string(), fx.beta.string(), fx.feature.string(), fx.clone.string()}));
    EXPECT_TRUE(again.imported.empty());
    EXPECT_TRUE(again.failed.empty());
    EXPECT_EQ(api.projects().size(), 3u);
}

TEST(ProjectImport, OrcaLanesPinsAndAFailingCandidate) {
    TempDir orca_data;
    Env orca("MG_ORCA_DATA", orca_data.path().c_str());
    Env paseo_home("PASEO_HOME", nullptr);
    TempDir dir;
    auto app = make_repo(dir.path(), "app");
    git(app, {"worktree", "add", "-q", "-b", "fix", (dir / "app.worktrees/fix").string()});
    git(app, {"worktree", "add", "-q", "-b", "look", (dir / "app.worktrees/look").string()});
    git(app, {"worktree", "add", "-q", "-b", "typo", (dir / "app.worktrees/typo").string()});
    fs::create_directories(dir / "notes");
    fs::create_directories(dir / "loose"); // listed as a worktree of app, but a plain folder outside it
    // A second path to the same repository, listed below as a worktree of app. It tests that the
    // import sees through the link and makes no further workspace for it.
    fs::create_directory_symlink(app, dir / "app-link");
    auto key = [&](const fs::path& p) { return q("r1::" + p.string()); };
    std::string repos = "[{\"id\":\"r1\",\"path\":" + q(app) + "},{\"id\":\"r2\",\"path\":" + q(dir / "notes") +
                        ",\"kind\":\"folder\"}]";
    // "doen" is misspelt on purpose, and loose and app-link carry no lane. notes has no entry at
    // all, so it comes in through the repository list alone.
    std::string meta = "{" + key(dir / "app.worktrees/fix") + ":{\"workspaceStatus\":\"completed\",\"isPinned\":true}," +
                       key(dir / "app.worktrees/look") + ":{\"workspaceStatus\":\"to-review\"}," +
                       key(dir / "app.worktrees/typo") + ":{\"workspaceStatus\":\"doen\"}," + key(app) +
                       ":{\"workspaceStatus\":\"doing\"}," + key(dir / "loose") + ":{}," + key(dir / "app-link") +
                       ":{\"hostId\":\"local\"}}";
    // Stays open to the end of the test, so the daemon reads the database while another process
    // holds it.
    OrcaProfile profile(orca_data / "profiles/local-default/profile-state.db", repos, meta);

    Host host;
    Client client(host, host.token());
    hold_emoji_picker(client);
    Api api{client};
    EXPECT_EQ(import_sources(client), Strings{"orca"});
    // In the order below app and notes lead as whole repositories. app-link comes before the
    // worktrees because '-' (0x2D) sorts before '.' (0x2E) in "app.worktrees".
    auto report = import_request(client, dom::ImportSource::Orca, false);
    // The known folders are taken before the run: app-link is adopted as app's main workspace.
    EXPECT_EQ(report.imported, (Strings{app.string(), (dir / "notes").string(), (dir / "app-link").string(),
                                        (dir / "app.worktrees/fix").string(), (dir / "app.worktrees/look").string(),
                                        (dir / "app.worktrees/typo").string()}));
    EXPECT_TRUE(report.existing.empty());
    // Not a worktree of app: added as a project of its own, a plain folder, which cannot adopt it.
    ASSERT_EQ(report.failed.size(), 1u);
    // The folder is reported as failed, yet its project stays: it has a workspace in the table
    // below, with Done instead of the Doing that an entry without a lane stands for.
    EXPECT_EQ(report.failed[0].path, (dir / "loose").string());
    EXPECT_EQ(report.failed[0].error, "loose is a plain folder, not a git repository; adopting a worktree needs git");

    std::map<std::string, dom::Workspace> by_path;
    for (const auto& w : api.workspaces())
        by_path[w.worktreePath] = w;
    using S = dom::WorkspaceStatus;
    // An imported lane outlasts the status refresh of a workspace without chats; a misspelt or
    // absent one (app-link, adopted as app's main workspace) is "doing".
    const std::pair<fs::path, S> lanes[] = {{app, S::Doing},
                                            {dir / "notes", S::Done},
                                            {dir / "app.worktrees/fix", S::Done},
                                            {dir / "app.worktrees/look", S::Review},
                                            {dir / "app.worktrees/typo", S::Doing},
                                            {dir / "loose", S::Done}};
    for (const auto& [path, lane] : lanes)
        EXPECT_EQ(by_path.at(path.string()).status, lane) << path;
    // Six and not seven: app-link got no workspace under its own path.
    EXPECT_EQ(by_path.size(), 6u);

    // The lane stands through a later refresh, until a chat of the workspace or the person moves it.
    auto update = [&](const std::string& id, dom::WorkspacePatch patch) {
        return mg_proto::json::from_value<dom::Workspace>(
            client.call(Request::make<K::WorkspaceUpdate>(req::WorkspaceUpdate{id, std::move(patch)})));
    };
    dom::WorkspacePatch tags;
    // The patch sets tags and no status, so the status in the reply shows what the daemon makes of
    // the lane by itself.
    tags.tags = Strings{"imported"};
    const auto typo = by_path.at((dir / "app.worktrees/typo").string()).id;
    EXPECT_EQ(update(typo, tags).status, S::Doing);
    auto chat = dom::new_session("c1", "claude", typo, std::nullopt, 1000);
    chat.unread = true;
    // Written straight into the store, past the daemon's requests. The update that follows is what
    // brings the status up to date with the chat.
    workspaces_testing::host_store(host).put(store::Table::Sessions, chat.id, chat);
    EXPECT_EQ(update(typo, tags).status, S::Review) << "an unread chat asks for the workspace";
    const auto main_id = by_path.at(app.string()).id;
    dom::WorkspacePatch chosen;
    // The value sent is the lane the workspace already has. Done in the reply therefore shows that
    // the imported lane was given up and the status derived from the chats, of which there are
    // none.
    chosen.status = std::optional(S::Doing);
    EXPECT_EQ(update(main_id, chosen).status, S::Done) << "the person's own choice is derived again";
    // The pin was on the worktree fix; a pin belongs to the project, so app is pinned and notes
    // and loose are not.
    for (const auto& p : api.projects())
        EXPECT_EQ(p.pinned, p.repoPath == app.string()) << p.repoPath;

    // Every folder is known now, the link through its target.
    auto dry = import_request(client, dom::ImportSource::Orca, true);
    EXPECT_TRUE(dry.imported.empty());
    // The six folders imported before and loose, whose project remained after its failed adoption.
    EXPECT_EQ(dry.existing.size(), 7u);

    // Without the database the whole import fails: Orca left no data here.
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(orca_data.path().string() + "/profiles/local-default/profile-state.db" + suffix);
    EXPECT_EQ(import_sources(client), Strings{});
    // A dry run has to fail just as a real import does, and not report an empty result.
    for (const bool dry_run : {true, false})
        EXPECT_EQ(client.failure(Request::make<K::ProjectsImport>(req::ProjectsImport{dom::ImportSource::Orca, dry_run})),
                  "no data of Orca was found on this host");
}

} // namespace
} // namespace mgd::projects_testing
