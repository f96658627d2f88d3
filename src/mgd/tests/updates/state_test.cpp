// How a daemon finds out how it is updated, and the rules of the update state.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <boost/asio/io_context.hpp>

#include "mgd/tests/support/temp_dir.hpp"
#include "mgd/updates/state.hpp"

namespace mgd::updates {
namespace {

namespace fs = std::filesystem;
namespace dom = mg_proto::domain;
using dom::HostUpdatePhase;
using dom::InstallKind;

void touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "";
}

TEST(UpdateDetection, TheExecutableFolderSaysWhoUpdatesTheHost) {
    testing::TempDir dir;
    const auto root = fs::canonical(dir.path());
    fs::create_directories(root / "Gecko.app/Contents/MacOS");
    touch(root / "Gecko.app/Contents/mossygecko-host");
    touch(root / "host/mossygecko-host");
    fs::create_directories(root / "host/bin");
    fs::create_directories(root / "plain/bin");
    touch(root / "other/mossygecko-host");
    fs::create_directories(root / "other/libexec");
    fs::create_directories(root / "marker-is-folder/bin");
    fs::create_directories(root / "marker-is-folder/mossygecko-host");
    fs::create_directory_symlink(root / "host/bin", root / "linked-bin");

    struct Case {
        fs::path executable_dir;
        InstallKind kind;
        std::optional<fs::path> root;
    };
    const Case cases[] = {
        {root / "Gecko.app/Contents/MacOS", InstallKind::MacApp, std::nullopt},
        {root / "host/bin", InstallKind::Tarball, root / "host"},
        // Links are resolved before the folder is judged.
        {root / "linked-bin", InstallKind::Tarball, root / "host"},
        {root / "plain/bin", InstallKind::External, std::nullopt},
        {root / "other/libexec", InstallKind::External, std::nullopt},
        {root / "marker-is-folder/bin", InstallKind::External, std::nullopt},
        {root / "missing/bin", InstallKind::External, std::nullopt},
    };
    for (const auto& c : cases) {
        auto found = detect(c.executable_dir);
        EXPECT_EQ(found.kind, c.kind) << c.executable_dir;
        EXPECT_EQ(found.root, c.root) << c.executable_dir;
    }
}

TEST(UpdateDetection, HostsWithoutAHostFolderRefuseWithWhoUpdatesThem) {
    struct Case {
        InstallKind kind;
        std::string message;
    };
    const Case cases[] = {
        {InstallKind::MacApp, "This host is updated with the Mac app"},
        {InstallKind::External, "This host is updated by whoever installed it"},
    };
    for (const auto& c : cases) {
        Updates updates(Install{c.kind, std::nullopt});
        EXPECT_EQ(updates.state().install, c.kind);
        try {
            updates.tarball_root();
            ADD_FAILURE() << "no refusal";
        } catch (const dom::UpdateError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(UpdateState, OnlyOneCheckOrInstallRunsAndEveryChangeIsAnnounced) {
    core::events::Broadcast events(64);
    boost::asio::io_context io;
    auto sub = events.subscribe(io.get_executor());
    Updates updates(Install{InstallKind::Tarball, fs::path("/srv/host")});
    auto next_phase = [&] {
        auto got = sub.try_next();
        auto* e = std::get_if<core::events::EventPtr>(&got);
        if (!e) throw std::runtime_error("no event");
        EXPECT_EQ((*e)->name, "hostUpdateChanged");
        return mg_proto::json::from_value<dom::HostUpdate>((*e)->data).phase;
    };

    EXPECT_EQ(updates.begin(events, HostUpdatePhase::Checking).phase, HostUpdatePhase::Checking);
    EXPECT_EQ(next_phase(), HostUpdatePhase::Checking);
    // Every busy phase refuses a second start, naming itself; nothing is announced.
    for (auto busy : {HostUpdatePhase::Checking, HostUpdatePhase::Downloading, HostUpdatePhase::Installing,
                      HostUpdatePhase::WaitingForAgents, HostUpdatePhase::Restarting}) {
        updates.edit(events, [busy](dom::HostUpdate& s) { s.phase = busy; });
        next_phase();
        try {
            updates.begin(events, HostUpdatePhase::Downloading);
            ADD_FAILURE() << "begin allowed in " << dom::display_name(busy);
        } catch (const dom::UpdateError& e) {
            EXPECT_EQ(std::string(e.what()), "The host update is busy (" + std::string(dom::display_name(busy)) + ")");
        }
        EXPECT_TRUE(std::holds_alternative<core::events::Empty>(sub.try_next()));
    }

    updates.edit(events, [](dom::HostUpdate& s) {
        s.available = dom::AvailableHostUpdate{"2.0", "today"};
        s.phase = HostUpdatePhase::Idle;
    });
    next_phase();
    try {
        try {
            throw std::runtime_error("connection refused");
        } catch (...) {
            std::throw_with_nested(std::runtime_error("error sending request"));
        }
    } catch (...) {
        updates.fail(events, std::current_exception());
    }
    EXPECT_EQ(next_phase(), HostUpdatePhase::Failed);
    EXPECT_EQ(updates.state().error, "error sending request: connection refused");
    // A new start from failed clears the error and keeps what an earlier check found.
    auto restarted = updates.begin(events, HostUpdatePhase::Checking);
    EXPECT_EQ(restarted.error, std::nullopt);
    EXPECT_EQ(restarted.available, (dom::AvailableHostUpdate{"2.0", "today"}));
}

} // namespace
} // namespace mgd::updates
