// Installing registry agents on the sandboxed daemon, from a catalogue and an archive served over
// HTTPS on 127.0.0.1 (a certificate the daemon is told to trust): an agent without a checksum is
// asked for only after "Install Anyway" (and the host then refuses to run what it cannot verify),
// cancelling sends nothing, and an agent with a checksum installs at once. Once in the model,
// once by pressing the buttons of the settings window.
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include "MGUI/Settings/ProvidersView.hpp"
#include "mgd/agents/registry/catalog.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

using mgui::ProvidersListModel;

bool writeRegistryFile(const QString& path, const QByteArray& bytes, QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.setPermissions(mode);
}

bool runTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The daemon's name for this machine's builds in the catalogue.
#if defined(__aarch64__)
constexpr const char* registryPlatform = "linux-aarch64";
#else
constexpr const char* registryPlatform = "linux-x86_64";
#endif

// A small HTTPS file server (Python's) over `folder`, on a port of its own choosing.
constexpr const char* httpsServerScript = R"(
import http.server, ssl, sys, os
os.chdir(sys.argv[1])
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[2], sys.argv[3])
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), http.server.SimpleHTTPRequestHandler)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
)";

class RegistryInstall : public ViewFixture {
protected:
    void adjust(AppEnvironment& e) override {
        const QString root = box_.path() + "/registry";
        const QString site = root + "/site";
        ASSERT_TRUE(writeRegistryFile(root + "/pkg/bin/agent", "#!/bin/sh\necho agent\n", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QDir().mkpath(site);
        ASSERT_TRUE(runTool("tar", {"czf", site + "/agent.tar.gz", "-C", root + "/pkg", "bin"}));
        ASSERT_TRUE(runTool("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                                        "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", root + "/key.pem", "-out", root + "/cert.pem"}));
        server_.setProcessChannelMode(QProcess::SeparateChannels);
        server_.start("python3", {"-c", httpsServerScript, site, root + "/cert.pem", root + "/key.pem"});
        ASSERT_TRUE(server_.waitForStarted(10000));
        ASSERT_TRUE(spinUntil([&] { return server_.canReadLine(); }, 20s)) << server_.readAllStandardError().toStdString();
        const QString base = QStringLiteral("https://127.0.0.1:%1/").arg(QString::fromUtf8(server_.readLine()).trimmed());

        QFile archive(site + "/agent.tar.gz");
        ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
        const QString digest = QCryptographicHash::hash(archive.readAll(), QCryptographicHash::Sha256).toHex();
        auto agent = [&](const QString& id, const QString& sha256) {
            return QStringLiteral(R"({"id":"%1","name":"%1 agent","version":"1.0","description":"A test agent","authors":["t"],)"
                                  R"("distribution":{"binary":{"%2":{"archive":"%3agent.tar.gz","cmd":"bin/agent"%4}}}})")
                .arg(id, QString::fromLatin1(registryPlatform), base,
                     sha256.isEmpty() ? QString() : QStringLiteral(R"(,"sha256":"%1")").arg(sha256));
        };
        const QString agents = agent("unchecked", {}) + "," + agent("checked", digest);
        const QString registry = QStringLiteral(R"({"version":"1.0.0","agents":[%1],"extensions":[]})").arg(agents);
        ASSERT_TRUE(writeRegistryFile(site + "/catalog.json", registry.toUtf8()));
        // The daemon starts on this catalogue and refreshes it from the same server.
        const auto fetchedAt = std::max<qint64>(QDateTime::currentMSecsSinceEpoch(), mgd::agents::registry::builtin_catalog_fetched_at + 1);
        ASSERT_TRUE(writeRegistryFile(box_.data() + "/acp-catalog.json",
                                      QStringLiteral(R"({"fetchedAt":%1,"registry":%2})").arg(fetchedAt).arg(registry).toUtf8()));
        e.env.insert("MG_CA_FILE", root + "/cert.pem");
        e.env.insert("MG_ACP_REGISTRY_URL", base + "catalog.json");
    }
    void TearDown() override {
        ViewFixture::TearDown();
        server_.kill();
        server_.waitForFinished();
    }
    static const mgkit::ProviderInfo* provider(const ProvidersListModel& list, const std::string& id) {
        for (const auto& p : list.providers()->providers())
            if (p.config.id == id) return &p;
        return nullptr;
    }
    static bool installed(const ProvidersListModel& list, const std::string& id) {
        const auto* p = provider(list, id);
        return p && p->available;
    }
    // The two catalogue agents, listed and not installed.
    static bool listed(const ProvidersListModel& list) {
        const auto* unchecked = provider(list, "unchecked");
        const auto* checked = provider(list, "checked");
        return !list.busy() && unchecked && checked && unchecked->unverified && !checked->unverified && unchecked->installable &&
               !unchecked->available && !checked->available;
    }

    QProcess server_;
};

// An unchecked download is asked for only after "Install Anyway", which tells the host the person
// accepted it; before it, and after "Cancel", nothing is sent at all.
TEST_F(RegistryInstall, AnUncheckedAgentIsAskedForOnlyAfterTheRiskIsAccepted) {
    auto* local = localHost();
    ASSERT_NE(local, nullptr);
    ProvidersListModel list;
    list.setHost(local);
    list.load(false);
    ASSERT_TRUE(spinUntil([&] { return listed(list); }, 30s)) << list.error().toStdString();

    // Asking only opens the confirmation, which names the agent and the risk; nothing is sent.
    list.install("unchecked");
    EXPECT_EQ(list.confirmingInstall(), "unchecked");
    EXPECT_TRUE(list.confirmText().startsWith("unchecked agent comes from the registry without a checksum")) << list.confirmText().toStdString();
    EXPECT_FALSE(list.busy());
    list.cancelInstall();
    EXPECT_EQ(list.confirmingInstall(), "");
    EXPECT_FALSE(list.busy());
    EXPECT_EQ(list.error(), "");

    // Accepted, the request goes with the person's consent, and the host installs it.
    list.install("unchecked");
    list.confirmInstall();
    EXPECT_EQ(list.confirmingInstall(), "");
    EXPECT_TRUE(list.busy()) << "the request is on its way";
    ASSERT_TRUE(spinUntil([&] { return installed(list, "unchecked"); }, 60s)) << list.error().toStdString();
    EXPECT_EQ(list.error(), "");
    EXPECT_TRUE(provider(list, "unchecked")->unverified) << "installed, and still marked unchecked";

    // An agent with a checksum is not asked about, and installs.
    list.install("checked");
    EXPECT_EQ(list.confirmingInstall(), "");
    ASSERT_TRUE(spinUntil([&] { return installed(list, "checked"); }, 60s)) << list.error().toStdString();
    EXPECT_EQ(list.error(), "");
}

TEST_F(RegistryInstall, TheSettingsButtonsGateTheRequest) {
    ASSERT_NE(localHost(), nullptr);
    app_->setSettingsVisible(true);
    auto* window = qobject_cast<QQuickWindow*>(load(settingsWindowUrl()));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    click(awaitItem("manage-providers"));
    auto* list = qobject_cast<ProvidersListModel*>(awaitItem("providers-list-model"));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(spinUntil([&] { return listed(*list); }, 30s)) << list->error().toStdString();
    list->setQuery("checked");
    // The rows are the list's delegates, found through the list itself.
    auto* rows = qobject_cast<QQuickItem*>(find("providers-list"));
    ASSERT_NE(rows, nullptr);
    auto row = [&](const QString& name) {
        QObject* found = nullptr;
        spinUntil([&] { return (found = findItemNamed(rows, name)) != nullptr; }, 20s);
        return found;
    };
    auto* install = row("install-provider-unchecked");
    ASSERT_NE(install, nullptr);
    EXPECT_TRUE(row("provider-unverified-unchecked")->property("visible").toBool());
    EXPECT_FALSE(row("provider-unverified-checked")->property("visible").toBool()) << "a checked agent is not marked";
    auto* confirmation = find("provider-install-confirmation");
    ASSERT_NE(confirmation, nullptr);
    EXPECT_FALSE(confirmation->property("visible").toBool());

    click(install);
    EXPECT_TRUE(confirmation->property("visible").toBool());
    EXPECT_FALSE(find("providers-list")->property("visible").toBool()) << "the list gives way to the question";
    EXPECT_TRUE(find("provider-install-risk")->property("text").toString().contains("without a checksum"));
    click(find("provider-install-cancel"));
    EXPECT_FALSE(confirmation->property("visible").toBool());
    EXPECT_FALSE(list->busy()) << "cancel sends nothing";

    click(row("install-provider-unchecked"));
    EXPECT_TRUE(confirmation->property("visible").toBool());
    auto* anyway = find("provider-install-confirm");
    EXPECT_EQ(anyway->property("text").toString(), "Install Anyway");
    click(anyway);
    EXPECT_FALSE(confirmation->property("visible").toBool());
    EXPECT_TRUE(list->busy());
    ASSERT_TRUE(spinUntil([&] { return installed(*list, "unchecked"); }, 60s)) << list->error().toStdString();

    // The checked agent's button installs it at once.
    click(row("install-provider-checked"));
    EXPECT_FALSE(confirmation->property("visible").toBool());
    ASSERT_TRUE(spinUntil([&] { return installed(*list, "checked"); }, 60s)) << list->error().toStdString();
}

} // namespace
} // namespace mgdesktop::testing
