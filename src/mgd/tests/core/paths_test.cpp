/*
 * Checks where the daemon keeps its data, how paths below that folder are built, and that one
 * holder at a time can lock it. Environment variables pick the root, and resolving it creates
 * folders on disk. Path parts are checked one by one before they are joined, so a bad part throws
 * instead of leading elsewhere.
 */
#include <gtest/gtest.h>

#include "mgd/core/paths.hpp"
#include "mgd/os/lock.hpp"
#include "mgd/tests/support/temp_dir.hpp"

namespace {

using mgd::testing::ScopedEnv;
using mgd::testing::TempDir;

TEST(Paths, DataFolder) {
    struct Case {
        const char* mg_data;
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // MG_DATA is used as it stands, even when relative, while the other two get the application's
    // folder appended. An empty XDG_DATA_HOME counts as unset and falls through to HOME.
    const Case cases[] = {
        {"/srv/mg", "/x", "/h", "/srv/mg"},
        {"rel/dir", nullptr, "/h", "rel/dir"},
        {nullptr, "/x", "/h", "/x/mossy.gecko"},
        {nullptr, "", "/h", "/h/.local/share/mossy.gecko"},
        {nullptr, nullptr, "/h", "/h/.local/share/mossy.gecko"},
    };
    for (const auto& c : cases) {
        ScopedEnv a("MG_DATA", c.mg_data), b("XDG_DATA_HOME", c.xdg), h("HOME", c.home);
        EXPECT_EQ(mgd::core::paths::data_dir(), std::filesystem::path(c.expected));
    }
    ScopedEnv a("MG_DATA", nullptr), b("XDG_DATA_HOME", nullptr), h("HOME", nullptr);
    EXPECT_THROW(mgd::core::paths::data_dir(), std::runtime_error);
}

TEST(Paths, ResolveCreatesTheFolderAndAttachments) {
    TempDir dir;
    ScopedEnv a("MG_DATA", (dir / "deep/data").c_str());
    auto p = mgd::core::paths::Paths::resolve();
    EXPECT_EQ(p.root, dir / "deep/data");
    // The parent "deep" does not exist beforehand, so resolving has to create the whole chain.
    EXPECT_TRUE(std::filesystem::is_directory(dir / "deep/data/attachments"));
    EXPECT_EQ(p.upload("c1", "a1", "photo.png"), dir / "deep/data/uploads/c1/a1-photo.png");
    EXPECT_EQ(p.schedule_upload("a1", "photo.png"), dir / "deep/data/schedule-uploads/a1-photo.png");
    EXPECT_EQ(p.schedule_state("s1"), dir / "deep/data/schedule-state/s1");
}

TEST(Paths, ComponentsThatCannotBecomeFileNames) {
    // The explicit length keeps the embedded NUL; built from the bare literal, the string would
    // stop at "a" and be accepted.
    const std::pair<std::string, bool> cases[] = {{"abc", true},  {"a.b", true},   {"..a", true}, {"", false},
                                                  {".", false},   {"..", false},   {"a/b", false}, {"/", false},
                                                  {std::string("a\0b", 3), false}};
    // Built directly from a root, without resolving, so no folder is created.
    mgd::core::paths::Paths p{"/data"};
    for (const auto& [value, ok] : cases) {
        EXPECT_EQ(mgd::core::paths::is_safe_component(value), ok) << value;
        if (!ok) {
            EXPECT_THROW(p.upload(value, "a", "f"), std::invalid_argument);
            EXPECT_THROW(p.upload("c", value, "f"), std::invalid_argument);
            EXPECT_THROW(p.upload("c", "a", value), std::invalid_argument);
            EXPECT_THROW(p.schedule_state(value), std::invalid_argument);
        }
    }
}

TEST(Lock, OneHolderPerDataFolder) {
    TempDir dir;
    auto first = mgd::os::lock::DataFolderLock::try_acquire(dir / "mgd.lock");
    ASSERT_TRUE(first);
    // The second attempt comes from the same process, so the lock has to conflict between holders,
    // not just between processes. A taken lock gives an empty result, not an exception.
    EXPECT_FALSE(mgd::os::lock::DataFolderLock::try_acquire(dir / "mgd.lock"));
    first.reset();
    EXPECT_TRUE(mgd::os::lock::DataFolderLock::try_acquire(dir / "mgd.lock"));
}

} // namespace
