#pragma once
// A registry loaded in this process from a data folder of its own, with PATH, HOME and
// MG_CLAUDE_ACP under the test's control.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "files.hpp"
#include "mgd/agents/registry/files.hpp"
#include "mgd/agents/registry/registry.hpp"
#include "mgd/tests/support/temp_dir.hpp"

namespace mgd::registry_testing {

namespace reg = mgd::agents::registry;

class RegistryTest : public ::testing::Test {
protected:
    RegistryTest() {
        fs::create_directories(bin());
        fs::create_directories(home());
        set_env("PATH", bin().string());
        set_env("HOME", home().string());
        set_env("MG_CLAUDE_ACP", nullptr);
        set_env("MG_PROVIDERS_FILE", nullptr);
    }
    // Restored newest first, so a variable set twice gets its original value back.
    ~RegistryTest() override {
        while (!envs_.empty())
            envs_.pop_back();
    }

    fs::path root() const { return dir_.path(); }
    fs::path data() const { return dir_ / "data"; }
    fs::path bin() const { return dir_ / "bin"; }
    fs::path home() const { return dir_ / "home"; }

    void set_env(const char* name, const char* value) {
        envs_.push_back(std::make_unique<testing::ScopedEnv>(name, value));
    }
    void set_env(const char* name, const std::string& value) { set_env(name, value.c_str()); }

    // A cache newer than the built-in catalogue, holding `agents`.
    void write_catalog(std::string_view agents) {
        write_file(data() / "acp-catalog.json", cached_catalog(reg::builtin_catalog_fetched_at + 1, agents));
    }
    void write_settings(std::string_view json) { write_file(data() / "providers.json", json); }

    reg::AgentRegistry& load(std::string default_agent = "claude") {
        registry_.reset(new reg::AgentRegistry(reg::AgentRegistry::load(core::paths::Paths::at(data()), default_agent)));
        return *registry_;
    }

    reg::Resolution resolve(std::string_view id) {
        auto state = registry_->snapshot();
        return registry_->resolve(id, state.catalog, state.providers);
    }

private:
    testing::TempDir dir_;
    std::vector<std::unique_ptr<testing::ScopedEnv>> envs_;
    std::unique_ptr<reg::AgentRegistry> registry_;
};

// The message of what `f` throws; empty when it does not throw.
template <class F>
std::string thrown(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

} // namespace mgd::registry_testing
