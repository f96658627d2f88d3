// The toolbar's Unity controls in the main window, offscreen, against the real mgd and a stand-in
// `unity` tool (a shell script answering from files the test writes, since no Unity editor runs
// here): a Unity project's workspace shows the editor's state; the editor button opens and quits
// the editor, the play button plays, pauses and resumes and stop stops, the view following the
// host's reports; a failed call shows its error; the sidebar row's badge tells the play mode.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <sstream>

#include "MGUI/Types/ChatLook.hpp"
#include "git_support.hpp"
#include "mgd/tests/unity/stand_in_unity.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

namespace fs = std::filesystem;
namespace unity = mgd::unity_testing;

// Replaced whole by a rename: the tool may be reading the file at that moment.
void writeFile(const fs::path& p, const std::string& content, fs::perms mode = fs::perms(0644)) {
    fs::create_directories(p.parent_path());
    const fs::path next = p.string() + ".next";
    std::ofstream(next, std::ios::binary | std::ios::trunc) << content;
    fs::permissions(next, mode);
    fs::rename(next, p);
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

QString accessible(QObject* item, QAccessible::Text which) {
    auto* a = QAccessible::queryAccessibleInterface(item);
    return a ? a->text(which) : QString();
}

void collectNamed(QQuickItem* item, const QString& name, std::vector<QQuickItem*>& out) {
    if (!item) return;
    if (item->objectName() == name) out.push_back(item);
    for (auto* child : item->childItems()) collectNamed(child, name, out);
}

// What one look at the controls shows.
struct Shown {
    bool group = false;
    QString editor, status;
    bool editorEnabled = false, spinner = false, notice = false;
    QString play, playSymbol;
    bool playEnabled = false, stopEnabled = false;
    QString stop;
    friend bool operator==(const Shown&, const Shown&) = default;
    friend std::ostream& operator<<(std::ostream& o, const Shown& s) {
        return o << (s.group ? "shown " : "hidden ") << s.editor.toStdString() << (s.editorEnabled ? " (enabled" : " (disabled")
                 << (s.spinner ? ", spinner) " : ") ") << '"' << s.status.toStdString() << "\" notice " << s.notice << " | "
                 << s.play.toStdString() << ' ' << s.playSymbol.toStdString() << (s.playEnabled ? " on" : " off") << " | "
                 << s.stop.toStdString() << (s.stopEnabled ? " on" : " off");
    }
};

class UnityControls : public ViewFixture {
protected:
    void adjust(AppEnvironment& e) override {
        writeFile(tool(), unity::stand_in_unity, fs::perms(0755));
        writeFile(fake() / "open.json", unity::open_succeeds);
        writeFile(fake() / "mode", "stopped\n");
        noEditor();
        e.env.insert("MG_UNITY_CLI", QString::fromStdString(tool().string()));
        e.env.insert("FAKE_UNITY_DIR", QString::fromStdString(fake().string()));
    }
    void SetUp() override {
        ViewFixture::SetUp();
        host_ = localHost();
        ASSERT_NE(host_, nullptr);
        ASSERT_TRUE(host_->info()->unityCli);
        // A Unity project one folder down, committed, so every worktree of it has it.
        const QString repo = gitRepository(box_.path() + "/game");
        writeFile(fs::path(repo.toStdString()) / "Game/ProjectSettings/ProjectVersion.txt", "m_EditorVersion: 6000.0.1f1\n");
        QProcess git;
        git.setWorkingDirectory(repo);
        git.start("git", {"add", "Game"});
        git.waitForFinished();
        git.start("git", {"-c", "user.name=t", "-c", "user.email=t@example.com", "commit", "-qm", "unity"});
        ASSERT_TRUE(git.waitForFinished() && git.exitCode() == 0);
        auto project = await(host_->addProject(repo.toStdString()));
        ASSERT_TRUE(project.isUnity);
        projectId_ = project.id;
        ASSERT_TRUE(spinUntil([&] { return !host_->workspacesIn(project.id).empty(); }));
        workspace_ = host_->workspacesIn(project.id).front();
        unityFolder_ = fs::path(workspace_.worktreePath) / "Game";
        auto plain = await(host_->addProject(gitRepository(box_.path() + "/plain").toStdString()));
        ASSERT_FALSE(plain.isUnity);
        ASSERT_TRUE(spinUntil([&] { return !host_->workspacesIn(plain.id).empty(); }));
        plainWorkspace_ = host_->workspacesIn(plain.id).front().id;

        window_ = qobject_cast<QQuickWindow*>(load(mainWindowUrl()));
        ASSERT_NE(window_, nullptr);
        app_->selectWorkspace("local", QString::fromStdString(workspace_.id));
    }
    void TearDown() override {
        if (editor_.state() != QProcess::NotRunning) {
            editor_.kill();
            editor_.waitForFinished();
        }
        ViewFixture::TearDown();
    }

    fs::path tool() const { return fs::path(box_.path().toStdString()) / "bin" / "unity"; }
    fs::path fake() const { return fs::path(box_.path().toStdString()) / "fake"; }
    void noEditor() { writeFile(fake() / "status.json", unity::no_editor_status); }
    void editorRuns(qint64 pid) { writeFile(fake() / "status.json", unity::editor_status(pid, unityFolder_.string())); }
    std::string calls() { return slurp(fake() / "calls"); }
    bool called(const std::string& line) {
        return spinUntil([&] { return calls().find(line) != std::string::npos; }, 20s);
    }

    QQuickItem* item(const QString& name) { return qobject_cast<QQuickItem*>(find(name)); }
    Shown shown() {
        Shown s;
        auto* group = item("unity-controls");
        auto* editor = item("unity-editor");
        auto* play = item("unity-play");
        auto* stop = item("unity-stop");
        if (!group || !editor || !play || !stop) return s;
        s.group = group->isVisible();
        s.editor = accessible(editor, QAccessible::Name);
        s.status = accessible(editor, QAccessible::Description);
        s.editorEnabled = editor->isEnabled();
        s.spinner = busyShown(editor);
        s.notice = item("unity-notice") && item("unity-notice")->isVisible();
        s.play = accessible(play, QAccessible::Name);
        s.playSymbol = play->property("contentItem").value<QQuickItem*>()->property("name").toString();
        s.playEnabled = play->isEnabled();
        s.stop = accessible(stop, QAccessible::Name);
        s.stopEnabled = stop->isEnabled();
        return s;
    }
    // Whether the editor button's label shows its progress indicator.
    static bool busyShown(QQuickItem* editor) {
        std::vector<QQuickItem*> all;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
            if (i->inherits("QQuickBusyIndicator")) all.push_back(i);
            for (auto* c : i->childItems()) walk(c);
        };
        walk(editor);
        return std::any_of(all.begin(), all.end(), [](QQuickItem* i) { return i->isVisible(); });
    }
    QColor playColor() {
        return item("unity-play")->property("contentItem").value<QQuickItem*>()->property("color").value<QColor>();
    }
    // Waits for the controls to show `want`; the last look on failure.
    ::testing::AssertionResult shows(const Shown& want) {
        Shown last;
        if (spinUntil([&] { return (last = shown()) == want; }, 20s)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "shows " << last << "\nwanted " << want;
    }
    // The sidebar row's badge of a workspace (the first Unity one unless named): its label when it
    // shows, else empty.
    QString badge(std::string workspace = {}) {
        if (workspace.empty()) workspace = workspace_.id;
        std::vector<QQuickItem*> badges;
        collectNamed(window_->contentItem(), "unity-badge", badges);
        for (auto* b : badges)
            if (b->property("workspaceId").toString() == QString::fromStdString(workspace) && b->isVisible())
                return accessible(b, QAccessible::Name);
        return {};
    }
    bool badgeReads(const QString& label, const std::string& workspace = {}) {
        return spinUntil([&] { return badge(workspace) == label; }, 20s);
    }
    // With MG_SHOT_DIR set, the window is saved there for looking at.
    void shot(const QString& name) {
        const auto dir = qEnvironmentVariable("MG_SHOT_DIR");
        if (dir.isEmpty()) return;
        // Past the controls' fade-ins, so the picture shows what a person sees.
        QTest::qWait(400);
        window_->grabWindow().save(dir + "/" + name + ".png");
    }
    void clickOn(const QString& name) {
        auto* i = item(name);
        ASSERT_NE(i, nullptr) << name.toStdString();
        ASSERT_TRUE(spinUntil([&] { return i->width() > 0 && i->isVisible() && i->isEnabled(); }));
        QTest::mouseClick(window_, Qt::LeftButton, {}, i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint());
    }

    mgkit::HostModel* host_ = nullptr;
    QQuickWindow* window_ = nullptr;
    std::string projectId_;
    mgkit::Workspace workspace_;
    std::string plainWorkspace_;
    fs::path unityFolder_;
    QProcess editor_;
};

TEST_F(UnityControls, FollowTheEditorThroughOpeningPlayingAFailureAndQuitting) {
    const QString version = "6000.0.1f1";
    Shown closed{true, "Open in Unity", "Unity is closed", true, false, false, "Play", "play.fill", false, false, "Stop"};
    ASSERT_TRUE(shows(closed));
    // No editor and nothing skipped or copied: no badge.
    EXPECT_EQ(badge(), "");

    // The editor button opens the editor: the tool is asked, and the workspace waits for it. A
    // second press before the host answered asks nothing more.
    auto* controls = item("unity-controls")->property("controls").value<QObject*>();
    ASSERT_NE(controls, nullptr);
    clickOn("unity-editor");
    EXPECT_FALSE(controls->property("canUseEditor").toBool()) << "held while the request is on its way";
    QMetaObject::invokeMethod(controls, "useEditor");
    EXPECT_TRUE(called("open " + unityFolder_.string())) << calls();
    Shown opening{true, "Opening Unity\u2026", "Unity is opening", false, true, false, "Play", "play.fill", false, false, "Stop"};
    EXPECT_TRUE(shows(opening));
    {
        std::istringstream lines(calls());
        int opens = 0;
        for (std::string line; std::getline(lines, line);) opens += line.starts_with("open ");
        EXPECT_EQ(opens, 1) << calls();
    }
    shot("unity-opening");

    // The editor comes up: the host's next look finds it, stopped.
    const fs::path editorProgram = fs::path(box_.path().toStdString()) / "editor" / "Unity";
    writeFile(editorProgram, unity::editor_ending, fs::perms(0755));
    editor_.start(QString::fromStdString(editorProgram.string()), {});
    ASSERT_TRUE(editor_.waitForStarted());
    editorRuns(editor_.processId());
    Shown open{true, "Quit Unity", "Unity " + version + " is open", true, false, false, "Play", "play.fill", true, false, "Stop"};
    EXPECT_TRUE(shows(open));
    EXPECT_TRUE(badgeReads("Open in Unity " + version)) << badge().toStdString();

    // Play, pause, resume, stop: each sent to the editor, each shown as the host reports it.
    clickOn("unity-play");
    EXPECT_TRUE(called("command editor_play --project-path " + unityFolder_.string())) << calls();
    Shown playing{true, "Quit Unity", "Unity " + version + " is playing", true, false, false, "Pause", "pause.fill", true, true, "Stop"};
    EXPECT_TRUE(shows(playing));
    EXPECT_EQ(playColor(), mgui::ChatLook::named("green", {}));
    EXPECT_TRUE(badgeReads("Unity is playing")) << badge().toStdString();
    shot("unity-playing");

    clickOn("unity-play");
    Shown paused{true, "Quit Unity", "Unity " + version + " is paused", true, false, false, "Resume", "play.fill", true, true, "Stop"};
    EXPECT_TRUE(shows(paused));
    EXPECT_EQ(slurp(fake() / "mode"), "paused\n");
    EXPECT_EQ(playColor(), mgui::ChatLook::named("orange", {}));
    EXPECT_TRUE(badgeReads("Unity is paused")) << badge().toStdString();

    clickOn("unity-play");
    EXPECT_TRUE(shows(playing));
    clickOn("unity-stop");
    EXPECT_TRUE(called("command editor_stop --project-path " + unityFolder_.string())) << calls();
    EXPECT_TRUE(shows(open));
    EXPECT_EQ(slurp(fake() / "mode"), "stopped\n");
    EXPECT_TRUE(badgeReads("Open in Unity " + version)) << badge().toStdString();

    // The editor refuses to play: the window tells why, and the controls stay as they were.
    writeFile(fake() / "refusal", "Scripts have compile errors");
    clickOn("unity-play");
    ASSERT_TRUE(spinUntil([&] { return shownIn(*engine_, "unity-error-alert"); }, 20s));
    auto* alert = find("unity-error-alert");
    const QString error = controls->property("actionError").toString();
    EXPECT_TRUE(error.contains("failed")) << error.toStdString();
    EXPECT_TRUE(error.contains("Scripts have compile errors")) << error.toStdString();
    EXPECT_TRUE(shows(open));
    shot("unity-error");
    // Dismissed, the message is gone.
    QMetaObject::invokeMethod(alert, "close");
    EXPECT_TRUE(spinUntil([&] { return controls->property("actionError").toString().isEmpty(); }));
    EXPECT_FALSE(shownIn(*engine_, "unity-error-alert"));
    writeFile(fake() / "refusal", "");

    // Quitting ends the editor; once the host no longer finds it the editor button opens again.
    clickOn("unity-editor");
    Shown quitting{true, "Quitting Unity\u2026", "Unity is quitting", false, true, false, "Play", "play.fill", false, false, "Stop"};
    EXPECT_TRUE(shows(quitting));
    EXPECT_TRUE(spinUntil([&] { return editor_.state() == QProcess::NotRunning; }, 20s));
    noEditor();
    EXPECT_TRUE(shows(closed));
    EXPECT_TRUE(badgeReads(""));

    // A workspace of a project that is no Unity project has no Unity controls.
    app_->selectWorkspace("local", QString::fromStdString(plainWorkspace_));
    EXPECT_TRUE(spinUntil([&] { return !shown().group; }));
    app_->selectWorkspace("local", QString::fromStdString(workspace_.id));
    EXPECT_TRUE(shows(closed));
    shot("unity-closed");
}

TEST_F(UnityControls, AWorkspaceMadeWhileTheMainCheckoutIsOpenTellsItsLibraryWasNotCloned) {
    ASSERT_TRUE(workspace_.isMain);
    fs::create_directories(unityFolder_ / "Library");
    editorRuns(QCoreApplication::applicationPid());
    ASSERT_TRUE(spinUntil([&] { return item("unity-editor") && accessible(item("unity-editor"), QAccessible::Name) == "Quit Unity"; }));
    EXPECT_FALSE(item("unity-notice")->isVisible());

    const auto made = await(host_->createWorkspace(projectId_, "level-fix", std::nullopt));
    EXPECT_FALSE(fs::exists(fs::path(made.worktreePath) / "Game" / "Library"));
    app_->selectWorkspace("local", QString::fromStdString(made.id));
    const QString notice = "Library not cloned: the project was open in Unity";
    Shown closed{true, "Open in Unity", "Unity is closed", true, false, true, "Play", "play.fill", false, false, "Stop"};
    EXPECT_TRUE(shows(closed));
    auto* icon = item("unity-notice");
    EXPECT_EQ(accessible(icon, QAccessible::Name), notice);
    EXPECT_EQ(icon->property("name").toString(), "info.circle");
    // Between the editor button and the divider before play, once laid out.
    auto* editor = item("unity-editor");
    auto* play = item("unity-play");
    EXPECT_TRUE(spinUntil([&] { return icon->x() >= editor->x() + editor->width() && icon->x() + icon->width() < play->x(); }))
        << icon->x() << " " << editor->x() + editor->width() << " " << play->x();
    EXPECT_TRUE(badgeReads(notice, made.id)) << badge(made.id).toStdString();
    shot("unity-notice");

    // The main checkout's workspace has its Library and no notice.
    app_->selectWorkspace("local", QString::fromStdString(workspace_.id));
    EXPECT_TRUE(spinUntil([&] { return accessible(item("unity-editor"), QAccessible::Name) == "Quit Unity"; }));
    EXPECT_FALSE(item("unity-notice")->isVisible());
}

} // namespace
} // namespace mgdesktop::testing
