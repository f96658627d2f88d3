// The upload clean-up on a real store and real files: old chat uploads go, and schedule uploads
// go once they are a day old and no schedule holds them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "mg_proto/domain/attachment.hpp"
#include "mg_proto/schedule/schedule.hpp"
#include "mgd/app/app.hpp"
#include "mgd/attachments/cleanup.hpp"
#include "mgd/tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
namespace dom = mg_proto::domain;
namespace sch = mg_proto::schedule;
using mgd::store::Table;

constexpr std::int64_t now = 100'000'000'000;

class UploadCleanup : public ::testing::Test {
protected:
    UploadCleanup() {
        ::setenv("MG_HOST_NAME", "test", 1);
        app = mgd::app::App::open_at(mgd::core::paths::Paths{dir.path()}, mgd::core::RunArgs{});
    }
    // An attachment with its file at `path`, made `age` ms before now. Only what is older than a
    // limit goes: exactly the limit's age stays.
    dom::Attachment add(const std::string& id, const fs::path& path, std::int64_t age) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "data";
        dom::Attachment a{id, "f.txt", "text/plain", 4, path.string(), now - age, std::nullopt};
        app->store.put(Table::Attachments, id, a);
        return a;
    }
    bool kept(const std::string& id) {
        auto a = app->store.get<dom::Attachment>(Table::Attachments, id);
        EXPECT_EQ(a.has_value(), a && fs::exists(a->path)) << id << ": the record and its file go together";
        return a.has_value();
    }

    mgd::testing::TempDir dir;
    std::shared_ptr<mgd::app::App> app;
};

TEST_F(UploadCleanup, ChatUploadsExpireAndUnusedScheduleUploadsGoAfterADay) {
    using mgd::attachments::abandoned_schedule_upload_ms;
    using mgd::attachments::upload_expiry_ms;
    const auto& paths = app->paths;
    auto old_chat = add("c-old", paths.upload("chat1", "c-old", "f.txt"), upload_expiry_ms + 1);
    add("c-new", paths.upload("chat2", "c-new", "f.txt"), upload_expiry_ms);
    add("s-unused", paths.schedule_upload("s-unused", "f.txt"), abandoned_schedule_upload_ms + 1);
    add("s-recent", paths.schedule_upload("s-recent", "f.txt"), abandoned_schedule_upload_ms);
    auto used = add("s-used", paths.schedule_upload("s-used", "f.txt"), 10 * abandoned_schedule_upload_ms);
    // Old, but outside both upload folders: not the clean-up's to remove.
    add("elsewhere", dir.path() / "elsewhere" / "f.txt", upload_expiry_ms * 2);

    sch::Schedule s;
    s.id = "sch1";
    s.settings.name = "Nightly";
    s.settings.projectId = "p";
    s.settings.agentId = "claude";
    s.settings.frequency = sch::DailyFrequency{"03:00", {}};
    s.attachments = {used};
    app->store.put(Table::Schedules, s.id, s);

    mgd::attachments::remove_expired_uploads(*app, now);
    mgd::attachments::remove_abandoned_schedule_uploads(*app, now);

    EXPECT_FALSE(kept("c-old"));
    EXPECT_FALSE(fs::exists(fs::path(old_chat.path).parent_path())) << "an emptied chat folder goes too";
    EXPECT_TRUE(kept("c-new"));
    EXPECT_FALSE(kept("s-unused"));
    EXPECT_TRUE(kept("s-recent"));
    EXPECT_TRUE(kept("s-used"));
    EXPECT_TRUE(kept("elsewhere"));
}

} // namespace
