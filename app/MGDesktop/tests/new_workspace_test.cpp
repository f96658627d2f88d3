/*
 * Tests the creation of workspaces, from the branch and project lists up to the sheet in a running
 * window. The plain tests feed hand-made data to BaseBranchModel and projectOptions. The
 * NewWorkspaceSheet tests use a daemon host and a temporary git repository, and reach the sheet's
 * NewWorkspaceModel through its "model" property. The host answers later, so these tests wait with
 * spinUntil for a visible effect before they read the state that depends on it. SetUp leaves the
 * sheet open with its branches loaded and one workspace already in the project, so a successful
 * creation brings the count to 2.
 */
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include "MGDesktop/Sheets/BaseBranchModel.hpp"
#include "MGDesktop/Sheets/AddProjectModel.hpp"
#include "MGDesktop/Sheets/NewWorkspaceModel.hpp"
#include "MGKit/Model/HostModel.hpp"
#include "git_support.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

using mgkit::HostModel;
using mgkit::Project;

// The flag marks a remote branch. One name may occur with both values, and several cases below
// depend on that.
GitBranch local(const char* name) { return {name, false}; }
GitBranch remote(const char* name) { return {name, true}; }

// Keeps the order of the list and drops the remote flag, so comparisons cover names and order
// only.
std::vector<std::string> names(const std::vector<GitBranch>& list) {
    std::vector<std::string> out;
    for (const auto& b : list) out.push_back(b.name);
    return out;
}

// The name also forms the repository path; the id does not. By default the project is a git
// project without a default branch.
Project project(const char* id, const char* name, bool git = true, std::optional<std::string> defaultBranch = {}) {
    Project p;
    p.id = id;
    p.name = name;
    p.repoPath = std::string("/src/") + name;
    p.isGit = git;
    p.defaultBranch = std::move(defaultBranch);
    return p;
}

TEST(BaseBranchModel, ChoosesTheDefaultBranchByExactNameElseTheFirst) {
    struct Case {
        const char* name;
        std::vector<GitBranch> branches;
        std::optional<std::string> defaultBranch;
        std::optional<std::string> selected;
    };
    // The choice is a name, not a row, so "main" is a single result although it is listed as local
    // and remote. With "trunk" missing from the list, the first branch given, "develop", is taken.
    // An empty list selects nothing even when a default is set.
    const Case cases[] = {
        {"default listed, a remote of that name too", {local("develop"), local("main"), remote("main")}, "main", "main"},
        {"no default", {local("develop"), local("main")}, std::nullopt, "develop"},
        {"default not listed", {local("develop"), local("main")}, "trunk", "develop"},
        {"no branches", {}, "main", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BaseBranchModel m;
        // Set beforehand to show that apply() clears the filter typed for an earlier list.
        m.setFilter("old");
        m.apply(c.branches, project("p", "app", true, c.defaultBranch));
        EXPECT_EQ(m.selected(), c.selected);
        EXPECT_EQ(m.filter(), "");
        EXPECT_EQ(m.hasBranches(), !c.branches.empty());
        // The label shows the loading text whenever nothing is selected, which includes a list
        // that was applied empty.
        EXPECT_EQ(m.selectedLabel(), c.selected ? QString::fromStdString(*c.selected) : QString("Loading\u2026"));
    }
}

TEST(BaseBranchModel, FiltersInTheHostsOrderAndReturnTakesTheFirstMatch) {
    BaseBranchModel m;
    m.apply({local("main"), local("develop"), remote("origin/feature/domain-fix"), local("feature/domain-fix"),
             remote("origin/main")},
            project("p", "app", true, "develop"));
    // Matching ignores case and looks anywhere in the name, so "MAIN" also finds the "main" inside
    // "domain-fix". Only "develop" drops out.
    m.setFilter("MAIN");
    EXPECT_EQ(names(m.localMatches()), (std::vector<std::string>{"main", "feature/domain-fix"}));
    EXPECT_EQ(names(m.remoteMatches()), (std::vector<std::string>{"origin/feature/domain-fix", "origin/main"}));

    // The first match in the host's order, though the remote section lists below the local one.
    m.setFilter("domain");
    // "domain" matches the remote branch given third and the local one given fourth. Submitting
    // goes by the order given to apply(), so the remote one wins.
    ASSERT_TRUE(m.submitFilter());
    EXPECT_EQ(m.selected(), "origin/feature/domain-fix");

    // A filter is used as typed: no trimming.
    m.setFilter(" main");
    EXPECT_FALSE(m.hasMatches());
    // With no match, submitting reports false and the earlier choice stays.
    EXPECT_FALSE(m.submitFilter());
    EXPECT_EQ(m.selected(), "origin/feature/domain-fix");
    EXPECT_EQ(m.noMatchesText(), "No Results for \u201c main\u201d");
}

TEST(BaseBranchModel, MarksEveryRowOfTheChosenName) {
    BaseBranchModel m;
    m.apply({local("main"), remote("main"), local("dev")}, project("p", "app", true, "main"));
    // Each row is a map with string keys, so a renamed key would read as false here and not fail
    // to compile.
    auto marked = [](const QVariantList& rows) {
        std::vector<bool> out;
        for (const auto& r : rows) out.push_back(r.toMap().value("isSelected").toBool());
        return out;
    };
    // Only the name is compared, so the local and the remote "main" are both marked as selected.
    EXPECT_EQ(marked(m.localMatchRows()), (std::vector<bool>{true, false}));
    EXPECT_EQ(marked(m.remoteMatchRows()), (std::vector<bool>{true}));
    QStringList sections, titles;
    for (const auto& r : m.matchRows()) {
        sections << r.toMap().value("section").toString();
        titles << r.toMap().value("title").toString();
    }
    // All local rows come before the remote ones, whatever order apply() was given: main, remote
    // main, dev becomes main, dev, remote main.
    EXPECT_EQ(sections, (QStringList{"Local", "Local", "Remote"}));
    EXPECT_EQ(titles, (QStringList{"\u2387 main", "\u2387 dev", "\u2601 main"}));
    int changes = 0;
    QObject::connect(&m, &BaseBranchModel::selectedChanged, [&] { ++changes; });
    m.choose("main");
    EXPECT_EQ(changes, 0); // an equal choice notifies nobody
    m.choose("dev");
    EXPECT_EQ(changes, 1);
}

// Host models restored from snapshots, not connected.
struct Hosts {
    // Owns the models, while list holds plain pointers to them in the same order for
    // projectOptions(). Growing this vector moves only the unique_ptrs, so the pointers in list
    // stay valid as long as Hosts lives.
    std::vector<std::unique_ptr<HostModel>> owned;
    std::vector<HostModel*> list;
    HostModel* add(const char* id, const char* name, std::vector<Project> projects) {
        mgkit::HostRecord r;
        r.id = id;
        r.name = name;
        owned.push_back(std::make_unique<HostModel>(r, mg_crypto::KeyPair::generate(), "t"));
        mgkit::HostSnapshot s;
        // The record and the snapshot carry the same name, so the titles do not depend on which of
        // them is read.
        s.info.hostName = name;
        s.projects = std::move(projects);
        owned.back()->restore(s, mgkit::ConnectionState::connected());
        list.push_back(owned.back().get());
        return list.back();
    }
};

TEST(NewWorkspaceProjects, GitProjectsHostByHostInFileOrderNamingHostsWhenThereAreTwo) {
    Hosts hosts;
    // The input is out of order on purpose of the comparison: "app9" must sort before "app10" by
    // number value, "Beta" must follow them regardless of its capital, and "notes" is not a git
    // project and must be missing.
    hosts.add("local", "Studio", {project("a", "app10"), project("b", "app9"), project("c", "notes", false),
                                  project("d", "Beta")});
    std::vector<ProjectOption> one = projectOptions(hosts.list);
    std::vector<QString> titles;
    for (const auto& o : one) titles.push_back(o.title);
    EXPECT_EQ(titles, (std::vector<QString>{"app9", "app10", "Beta"}));
    EXPECT_EQ(one.front().key, (ProjectKey{"local", "b"}));

    // A second host without projects still names every host.
    hosts.add("h2", "Bee", {});
    auto two = projectOptions(hosts.list);
    ASSERT_EQ(two.size(), 3u);
    // The suffix depends on the number of hosts, not on how many of them have projects: Bee adds
    // no option, yet the Studio titles change.
    EXPECT_EQ(two.front().title, "app9 \u2014 Studio");
    // The text is split at the first slash, so a project id may contain slashes itself. An empty
    // host id gives no key.
    EXPECT_EQ(ProjectKey::fromText("h2/a/b"), (ProjectKey{"h2", "a/b"}));
    EXPECT_EQ(ProjectKey::fromText("/a"), std::nullopt);
}

// The sheet on the real daemon, with a project of a temporary git repository.
class NewWorkspaceSheet : public ViewFixture {
protected:
    // The base SetUp must run first, since the host and the box_ directory used below come from
    // it. A failed ASSERT here ends SetUp, and googletest then skips the test body, so the tests
    // can use the pointers without checking them again.
    void SetUp() override {
        ViewFixture::SetUp();
        host_ = localHost();
        ASSERT_NE(host_, nullptr);
        auto repo = gitRepository(box_.path() + "/repo");
        QProcess git;
        git.setWorkingDirectory(repo);
        // Creates the second branch before the host learns of the project, so the branch list the
        // sheet loads can contain it.
        git.start("git", {"branch", "develop"});
        git.waitForFinished(20000);
        project_ = await(host_->addProject(repo.toStdString()));
        ASSERT_NE(load(mainWindowUrl()), nullptr);
        sheet_ = find("new-workspace-sheet");
        ASSERT_NE(sheet_, nullptr);
        // Untyped parameters of a QML function are QVariant to Qt's meta-object system, so both
        // strings are wrapped to match its signature.
        QMetaObject::invokeMethod(sheet_, "show", Q_ARG(QVariant, QString("local")),
                                  Q_ARG(QVariant, QString::fromStdString(project_.id)));
        ASSERT_TRUE(spinUntil([&] { return sheet_->property("visible").toBool(); }, 5s));
        model_ = sheet_->property("model").value<NewWorkspaceModel*>();
        ASSERT_NE(model_, nullptr);
        // The branches arrive after the sheet is visible. Without this wait a test could read the
        // selection while it is still empty.
        ASSERT_TRUE(spinUntil([&] { return model_->baseBranch()->hasBranches(); }));
    }
    // Asks the host anew on each call and counts the workspaces of project_ only; those of other
    // projects are left out.
    std::size_t workspaceCount() const { return host_->workspacesIn(project_.id).size(); }

    HostModel* host_ = nullptr;
    Project project_;
    QObject* sheet_ = nullptr;
    NewWorkspaceModel* model_ = nullptr;
};

TEST_F(NewWorkspaceSheet, CreatesAWorkspaceOnTheChosenBaseAndShowsIt) {
    EXPECT_EQ(model_->projectKeyText(), QString("local/") + QString::fromStdString(project_.id));
    // "develop" comes first in the list, so "main" can only be selected because it is the
    // project's default branch.
    EXPECT_EQ(model_->baseBranch()->selected(), "main");
    EXPECT_EQ(names(model_->baseBranch()->branches()), (std::vector<std::string>{"develop", "main"}));
    EXPECT_TRUE(find("workspace-base-branch")->property("enabled").toBool());
    // A base branch is already chosen at this point; it is the missing name of the new branch that
    // keeps the button disabled.
    EXPECT_FALSE(find("create-workspace-confirm")->property("enabled").toBool());

    model_->setAgentId(std::nullopt); // "No chat"
    model_->baseBranch()->choose("develop");
    model_->setBranch("feature/sheet");
    EXPECT_TRUE(find("create-workspace-confirm")->property("enabled").toBool());
    click(find("create-workspace-confirm"));
    ASSERT_TRUE(spinUntil([&] { return app_->detailRoute() == "workspace"; }));
    EXPECT_EQ(app_->selectedWorkspace()->branch, "feature/sheet");
    EXPECT_EQ(app_->selectedWorkspace()->projectId, project_.id);
    EXPECT_TRUE(spinUntil([&] { return !sheet_->property("visible").toBool(); }, 5s));
    EXPECT_EQ(app_->commandError(), "");
    // The workspace the project started with and the new one.
    EXPECT_EQ(workspaceCount(), 2u);
}

// "New Workspace" in the sidebar starts on the selected workspace's project, with the branch
// field taking the keys; Return creates the workspace.
TEST_F(NewWorkspaceSheet, TheSidebarsNewWorkspaceStartsOnTheSelectedProjectAndReturnCreates) {
    // SetUp opened the sheet for project_. It has to be gone before the sidebar button can show
    // which project it picks by itself.
    QMetaObject::invokeMethod(sheet_, "close");
    ASSERT_TRUE(spinUntil([&] { return !sheet_->property("visible").toBool(); }, 5s));
    const auto other = await(host_->addProject(gitRepository(box_.path() + "/other").toStdString()));
    // The workspace of the added project may reach the host model after addProject() has finished,
    // and front() below needs a list that is not empty.
    ASSERT_TRUE(spinUntil([&] { return !host_->workspacesIn(other.id).empty(); }, 10s));
    app_->selectWorkspace("local", QString::fromStdString(host_->workspacesIn(other.id).front().id));
    auto* window = qobject_cast<QQuickWindow*>(engine_->rootObjects().constFirst());
    window->requestActivate();

    click(find("new-workspace-button"));
    // Waits for "opened", where SetUp waits for "visible", because the focus of the branch field
    // is checked right after.
    ASSERT_TRUE(spinUntil([&] { return sheet_->property("opened").toBool(); }, 5s));
    // Read again from the reopened sheet, so nothing here relies on model_ still being its model.
    auto* model = sheet_->property("model").value<NewWorkspaceModel*>();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->projectKeyText(), QString("local/") + QString::fromStdString(other.id));
    auto* field = qobject_cast<QQuickItem*>(find("workspace-branch-field"));
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->hasActiveFocus());
    ASSERT_TRUE(spinUntil([&] { return model->baseBranch()->hasBranches(); }));
    model->setAgentId(std::nullopt); // "No chat"
    // The keys go to the window, not to the field, so the text reaches the model only if the field
    // really has the focus.
    for (const QChar c : QString("feature/keys")) QTest::keyClick(window, c.toLatin1());
    EXPECT_EQ(model->branch(), "feature/keys");
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return host_->workspacesIn(other.id).size() == 2; }, 20s)) << model->error().toStdString();
    EXPECT_TRUE(spinUntil([&] { return !sheet_->property("visible").toBool(); }, 5s));
    // Still 1 for the project of SetUp: the new workspace went to the other project.
    EXPECT_EQ(workspaceCount(), 1u);
}

TEST_F(NewWorkspaceSheet, AFailedCreationStaysInTheSheet) {
    // Git does not allow ".." in a branch name, but the sheet does not check for it: the button
    // stays usable and the error comes from the attempt itself.
    model_->setBranch("bad..name");
    click(find("create-workspace-confirm"));
    ASSERT_TRUE(spinUntil([&] { return !model_->error().isEmpty(); }));
    EXPECT_FALSE(model_->isCreating());
    // The attempt has ended and the sheet can create again, so the user can correct the name and
    // retry in place.
    EXPECT_TRUE(model_->canCreate());
    EXPECT_TRUE(find("new-workspace-error")->property("visible").toBool());
    EXPECT_TRUE(sheet_->property("visible").toBool());
    EXPECT_EQ(workspaceCount(), 1u);
    EXPECT_EQ(app_->detailRoute(), "empty");
}

TEST_F(NewWorkspaceSheet, AWorkspaceWhoseChatFailsIsShownWithTheErrorAndNotMadeTwice) {
    model_->setBranch("feature/chat");
    // An unknown agent lets the workspace be made and only its chat fail, which gives the
    // half-finished result tested here.
    model_->setAgentId(std::string("no-such-agent"));
    click(find("create-workspace-confirm"));
    ASSERT_TRUE(spinUntil([&] { return !app_->commandError().isEmpty(); }));
    // An empty reason yields just the fixed opening of the message, so the check holds whatever
    // reason follows it.
    EXPECT_TRUE(app_->commandError().startsWith(NewWorkspaceModel::partialFailureText("")))
        << app_->commandError().toStdString();
    // What was made is open, and the sheet that made it is gone: no second try can repeat it.
    ASSERT_EQ(app_->detailRoute(), "workspace");
    EXPECT_EQ(app_->selectedWorkspace()->branch, "feature/chat");
    EXPECT_TRUE(spinUntil([&] { return !sheet_->property("visible").toBool(); }, 5s));
    // The error belongs to the app once the workspace exists; the sheet's own error is for
    // creations that made nothing.
    EXPECT_EQ(model_->error(), "");
    EXPECT_EQ(workspaceCount(), 2u);
    EXPECT_TRUE(find("command-error-alert")->property("visible").toBool());
}

TEST_F(NewWorkspaceSheet, NewTerminalOpensItsTabInTheLastSelectedWorkspace) {
    auto* item = find("menu-new-terminal");
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(app_->canOpenTabs());
    EXPECT_FALSE(item->property("enabled").toBool());
    ASSERT_TRUE(selectMainWorkspace(*app_, *host_, project_.id));
    EXPECT_TRUE(app_->canOpenTabs());
    EXPECT_TRUE(item->property("enabled").toBool());
    // Taken now because showing the inbox below clears the selection, and the id is still needed
    // afterwards.
    const auto workspaceId = app_->selection()->workspaceId;

    // Another section in front: the command still goes to the last selected workspace.
    app_->showInbox();
    EXPECT_TRUE(app_->canOpenTabs());
    // With no current selection the command falls back to the last one, and it brings that
    // workspace to the front again.
    await(app_->newTerminal());
    EXPECT_EQ(app_->commandError(), "");
    ASSERT_EQ(host_->terminalsIn(workspaceId).size(), 1u);
    const auto id = std::to_string(host_->terminalsIn(workspaceId).front().id);
    EXPECT_EQ(app_->detailRoute(), "workspace");
    // The opened tab is looked up in the host's layouts, where workspaces and tabs have text keys
    // with a kind prefix; the terminal's numeric id is therefore turned into text first.
    EXPECT_EQ(host_->layouts().at("workspace:" + workspaceId).selectedTab, "terminal:" + id);
}

} // namespace
} // namespace mgdesktop::testing
