#pragma once
// A host directory over hosts whose state is a fixture: each host model is stopped right after
// it is added and restored from a snapshot, so the cross-host questions are asked of exactly
// that state.
#include <functional>
#include <memory>

#include <QTemporaryDir>

#include "host_model_fake_host.hpp"
#include "host_model_support.hpp"
#include "MGKit/Crypto/Keychain.hpp"
#include "MGKit/Directory/HostDirectory.hpp"
#include "mg_proto/messages/event.hpp"

namespace mgkit::testing {

inline Workspace workspace(std::string id, std::string project, std::optional<std::string> branch = std::nullopt) {
    Workspace w;
    w.id = std::move(id);
    w.projectId = std::move(project);
    w.branch = std::move(branch);
    w.worktreePath = "/work/" + w.id;
    return w;
}

inline Project project(std::string id, std::string name) {
    Project p;
    p.id = std::move(id);
    p.name = std::move(name);
    return p;
}

inline Folder folder(std::string id, std::string name, std::optional<std::string> parent = std::nullopt,
                     std::optional<std::string> projectId = std::nullopt) {
    return Folder{std::move(id), std::move(name), std::move(parent), std::move(projectId), 0};
}

// The host's chat `id` (a new idle one if it has none) changed by `edit`, as the host's event.
inline void changeChat(HostModel& h, const std::string& id, const std::function<void(AgentSession&)>& edit) {
    auto c = chat(id, AgentActivity::Idle);
    if (auto held = h.sessions().find(id); held != h.sessions().end()) c = held->second;
    edit(c);
    h.apply(HostEvent::read(mg_proto::json::to_value(mg_proto::messages::Event{mg_proto::messages::events::SessionChanged{c}})));
}

inline std::string urlSafe(std::string key) {
    for (auto& c : key) {
        if (c == '+') c = '-';
        if (c == '/') c = '_';
    }
    while (!key.empty() && key.back() == '=') key.pop_back();
    return key;
}

// A pairing link for the daemon on its loopback address with a fresh one-time token.
inline QString linkTo(Daemon& d, std::optional<std::string> key = std::nullopt) {
    return QString::fromStdString("mossygecko://pair?host=" + d.hostId() + "&name=remote&key=" +
                                  urlSafe(key.value_or(d.hostKey())) + "&token=" + d.invite() +
                                  "&addr=127.0.0.1:" + std::to_string(d.url().port()));
}

struct FixtureDirectory : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<HostDirectory> d;

    FixtureDirectory() {
        Keychain::setSystemStoreEnabled(false);
        Keychain::setFallbackFolder(dir.filePath("keychain"));
        qunsetenv("MG_DEVICE_KEY");
        d = std::make_unique<HostDirectory>("t", DirectoryPreferences(dir.filePath("prefs.ini"), "mg.test."));
        await(d->start());
    }

    // A host on a port nobody listens on, holding the snapshot.
    HostModel* add(const std::string& id, HostSnapshot s, ConnectionState state = ConnectionState::connected()) {
        s.info.hostName = id + "-name";
        HostRecord r{id, id, std::nullopt, {QUrl("ws://127.0.0.1:9")}, std::nullopt, std::nullopt, id == "local"};
        auto* h = d->add(r);
        h->stop();
        h->restore(s, std::move(state));
        return h;
    }
};

// A request straight to the daemon, on a connection of its own.
template <class T>
T ask(Daemon& d, HostRequest r) {
    auto c = await(HostConnection::connect(d.options(mg_crypto::KeyPair::generate(), d.token())));
    auto v = await(c->request<T>(std::move(r)));
    c->close();
    return v;
}

// The local daemon first, a second one paired by link, both connected.
struct TwoLiveHosts : FixtureDirectory {
    QTemporaryDir repos;
    Daemon local, remote;
    HostModel *l = nullptr, *r = nullptr;

    TwoLiveHosts() {
        l = d->add(local.localRecord(), true);
        l->setTimings(quick());
        d->pair(linkTo(remote));
        r = d->host(remote.hostId());
        r->setTimings(quick());
        EXPECT_TRUE(spinUntil([&] { return l->isConnected() && r->isConnected(); }, 60s));
    }
    std::string repo(const std::string& name) const {
        return gitProject(std::filesystem::path(repos.path().toStdString()) / name).string();
    }
};

} // namespace mgkit::testing
