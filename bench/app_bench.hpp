#pragma once
// What the app benchmarks share: the desktop app's environment on a daemon of its own, started
// from this build on a temporary data folder, loopback only and without the relay.
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include "MGDesktop/App/AppModel.hpp"
#include "mg_crypto/keys.hpp"
#include "mgd/tests/support/beside_program.hpp"

namespace app_bench {

inline mgdesktop::AppEnvironment sandboxedApp(const QTemporaryDir& dir) {
    mgdesktop::AppEnvironment env;
    env.env = QProcessEnvironment::systemEnvironment();
    env.env.insert("MG_DATA", dir.path() + "/data");
    env.env.insert("MG_DAEMON_PATH", MGD_BINARY);
    env.env.insert("MG_LISTEN", "127.0.0.1:0");
    env.env.insert("MG_RELAY_URL", "off");
    env.env.insert("MG_HOST_NAME", "bench");
    env.env.insert("HOME", dir.path());
    env.env.remove("MG_DEVICE_KEY");
    env.settingsFile = dir.path() + "/settings.ini";
    env.appVersion = QStringLiteral(MG_APP_VERSION);
    env.identity = mg_crypto::KeyPair::generate();
    env.clientName = "bench";
    return env;
}

} // namespace app_bench
