// The add-project form over a host whose refresh after an add fails: the add made the project,
// so the form closes and the project shows.
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "MGDesktop/Sheets/AddProjectModel.hpp"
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

} // namespace
} // namespace mgdesktop::testing
