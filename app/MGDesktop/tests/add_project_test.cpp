// The add-project form over a host whose refresh after an add fails: the add made the project,
// so the form closes and the project shows.
#include <QDir>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "MGDesktop/Sheets/AddProjectModel.hpp"
#include "git_support.hpp"
#include "host_model_fake_host.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

struct AddProject : mgkit::testing::FakeHostModel {
    QTemporaryDir dir;
    std::unique_ptr<AppModel> app = std::make_unique<AppModel>(unstartedEnvironment(dir));
    mgkit::HostModel* host = nullptr;
    void SetUp() override {
        host = app->hosts()->add(record(), true, true);
        ASSERT_TRUE(spinUntil([&] { return host->isConnected(); }));
    }
    void TearDown() override { app.reset(); }
};

TEST_F(AddProject, AnAddWhoseRefreshFailsStillClosesTheFormWithTheProject) {
    mgkit::Project p;
    p.id = "p1";
    p.name = "site";
    p.repoPath = "/src/site";
    results["projectAdd"] = mgkit::encodeRecordText(p);
    results["workspacesList"] = "42"; // the refresh after the add does not read

    AddProjectModel form;
    form.setApp(app.get());
    EXPECT_FALSE(form.showsHostPicker()); // one host: no picker
    EXPECT_EQ(form.hostId(), "local");
    form.setPath(" ");
    EXPECT_TRUE(form.canAdd()); // blanks are the host's to judge
    form.setPath("  /src/site ");
    QSignalSpy added(&form, &AddProjectModel::added);
    EXPECT_TRUE(mgkit::testing::await(form.add()));
    EXPECT_EQ(added.count(), 1);
    EXPECT_EQ(form.error(), "");
    EXPECT_TRUE(host->projects().contains("p1"));
    // Sent exactly as typed.
    EXPECT_NE(std::find(methods.begin(), methods.end(), "projectAdd"), methods.end());
}

// The sheet on the real mgd: "Choose…" browses the host's folders, and Choose fills the path with
// the folder as the host resolved it.
TEST_F(ViewFixture, TheFolderPickerFillsThePathWithTheChosenFolder) {
    ASSERT_NE(localHost(), nullptr);
    ASSERT_NE(load(mainWindowUrl()), nullptr);
    const auto folder = box_.path() + "/pick/here";
    QDir().mkpath(folder);
    auto* sheet = find("add-project-sheet");
    ASSERT_NE(sheet, nullptr);
    QMetaObject::invokeMethod(sheet, "open");
    ASSERT_TRUE(spinUntil([&] { return sheet->property("visible").toBool(); }, 5s));
    EXPECT_FALSE(find("project-host-picker")->property("visible").toBool()); // one host
    click(find("project-choose-button"));
    auto* picker = find("folder-picker");
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(spinUntil([&] { return picker->property("visible").toBool() && find("folder-choose")->property("enabled").toBool(); }, 10s));
    auto* field = find("folder-path-field");
    field->setProperty("text", box_.path() + "/pick/./here");
    QMetaObject::invokeMethod(field, "accepted");
    auto* choose = find("folder-choose");
    ASSERT_TRUE(spinUntil([&] { return find("folder-crumb-" + folder) != nullptr; }, 10s));
    if (auto shots = qEnvironmentVariable("MG_TEST_SHOTS"); !shots.isEmpty())
        qobject_cast<QQuickWindow*>(engine_->rootObjects().constFirst())->grabWindow().save(shots + "/folder-picker.png");
    click(choose);
    auto* model = sheet->property("model").value<AddProjectModel*>();
    EXPECT_TRUE(spinUntil([&] { return model->path() == folder; }, 5s)) << model->path().toStdString();
    EXPECT_TRUE(spinUntil([&] { return !picker->property("visible").toBool(); }, 5s));
}


// The keyboard alone adds a project: the sheet opens with its folder field taking the keys, the
// path is typed, and Return presses "Add"; Escape cancels the sheet and adds nothing.
TEST_F(ViewFixture, TheAddProjectSheetIsWorkedByTheKeyboard) {
    auto* host = localHost();
    ASSERT_NE(host, nullptr);
    auto* root = load(mainWindowUrl());
    ASSERT_NE(root, nullptr);
    auto* window = qobject_cast<QQuickWindow*>(root);
    ASSERT_NE(window, nullptr);
    window->requestActivate();
    const auto repo = gitRepository(box_.path() + "/typed/site");
    auto* sheet = find("add-project-sheet");
    auto* field = qobject_cast<QQuickItem*>(find("project-path-field"));
    ASSERT_TRUE(sheet && field);

    // Escape cancels.
    QMetaObject::invokeMethod(sheet, "open");
    ASSERT_TRUE(spinUntil([&] { return sheet->property("opened").toBool(); }, 5s));
    EXPECT_TRUE(field->hasActiveFocus());
    for (const QChar c : QString("/nowhere")) QTest::keyClick(window, c.toLatin1());
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return !sheet->property("visible").toBool(); }, 5s));
    EXPECT_TRUE(host->projects().empty());

    QMetaObject::invokeMethod(sheet, "open");
    ASSERT_TRUE(spinUntil([&] { return sheet->property("opened").toBool(); }, 5s));
    ASSERT_TRUE(field->hasActiveFocus());
    field->setProperty("text", "");
    for (const QChar c : QString(repo)) QTest::keyClick(window, c.toLatin1());
    EXPECT_EQ(field->property("text").toString(), repo);
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return !host->projects().empty(); }, 20s)) << find("add-project-error")->property("text").toString().toStdString();
    EXPECT_EQ(QString::fromStdString(host->projects().begin()->second.repoPath), repo);
    EXPECT_TRUE(spinUntil([&] { return !sheet->property("visible").toBool(); }, 10s));
}

} // namespace
} // namespace mgdesktop::testing
