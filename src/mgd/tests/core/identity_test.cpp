/*
 * Pins how a host gets its identity: the key file decides the id and key pair, and the host name
 * comes from the environment or a fallback. Each test works on a fresh temporary folder or scoped
 * variables, so tests share no state. Loading goes through the same call whether or not the key
 * exists, so the tests call it repeatedly on one path and compare results.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include "mgd/core/identity.hpp"
#include "mgd/tests/support/temp_dir.hpp"

namespace {

using mgd::core::identity::Identity;
using mgd::testing::ScopedEnv;
using mgd::testing::TempDir;

using mgd::testing::write_file;

TEST(Identity, CreatesTheKeyOnceWithOwnerOnlyBits) {
    TempDir dir;
    ScopedEnv name("MG_HOST_NAME", "box");
    auto key = dir / "host.key";
    auto first = Identity::load_or_create(key);
    struct stat st {};
    // A fatal check, since the size and mode below mean something only once stat has filled the
    // struct.
    ASSERT_EQ(::stat(key.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 32);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(first.host_id.size(), 16u);
    EXPECT_EQ(first.host_id.find_first_not_of("0123456789abcdef"), std::string::npos);
    auto second = Identity::load_or_create(key);
    EXPECT_EQ(second.host_id, first.host_id);
    EXPECT_EQ(second.keys.public_key(), first.keys.public_key());
    // Nothing but the key is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(Identity, RefusesAKeyFileOfAnotherSize) {
    // Zero, one byte short and one byte over: an empty file counts as a damaged key, not as a
    // missing one to be created.
    for (std::size_t size : {0u, 31u, 33u}) {
        TempDir dir;
        auto key = dir / "host.key";
        write_file(key, std::string(size, 'k'));
        try {
            Identity::load_or_create(key);
            FAIL() << size;
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), "host key " + key.string() + " is not 32 bytes");
        }
        EXPECT_EQ(std::filesystem::file_size(key), size); // left unchanged
    }
}

TEST(Identity, AnotherKeyAnotherHost) {
    TempDir dir;
    auto key = dir / "host.key";
    write_file(key, std::string(32, 'a'));
    auto a = Identity::load_or_create(key);
    // Same path, new contents: the id must follow the bytes on disk, so nothing remembered from
    // the first load may answer the second.
    write_file(key, std::string(32, 'b'));
    auto b = Identity::load_or_create(key);
    EXPECT_NE(a.host_id, b.host_id);
}

TEST(Identity, AFolderInPlaceOfTheKeyFails) {
    TempDir dir;
    std::filesystem::create_directory(dir / "host.key");
    EXPECT_THROW(Identity::load_or_create(dir / "host.key"), std::exception);
}

TEST(Identity, HostName) {
    {
        ScopedEnv name("MG_HOST_NAME", "  spaced  ");
        EXPECT_EQ(mgd::core::identity::host_name(), "  spaced  ");
    }
    {
        ScopedEnv name("MG_HOST_NAME", "");
        EXPECT_EQ(mgd::core::identity::host_name(), "");
    }
    {
        ScopedEnv name("MG_HOST_NAME", nullptr);
        auto n = mgd::core::identity::host_name();
        EXPECT_FALSE(n.empty());
        EXPECT_EQ(n.find('\n'), std::string::npos);
    }
    {
        ScopedEnv name("MG_HOST_NAME", nullptr);
        // With the variable unset and no program to be found on PATH, the fixed last-resort name
        // is what remains.
        ScopedEnv path("PATH", "/nonexistent");
        EXPECT_EQ(mgd::core::identity::host_name(), "mg-host");
    }
}

} // namespace
