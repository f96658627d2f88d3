/*
 * Presents a host's browser control record as a switch, a state name, a sentence and a symbol, all
 * empty or off until the record is there. Following a host connects its change signal and calls
 * load(), whose answer comes back through that signal rather than as a return value.
 */
#include "MGUI/Settings/BrowserControlSection.hpp"

#include <QDesktopServices>
#include <QUrl>

#include "MGKit/Records/Interface.hpp"

namespace mgui {

using mg_proto::domain::BrowserExtension;

QString BrowserControlModel::extensionState() const {
    if (!shown()) return {};
    switch (host()->browserControl()->extension) {
    case BrowserExtension::Connected: return QStringLiteral("connected");
    case BrowserExtension::Installed: return QStringLiteral("installed");
    // Missing shares the final return with a value outside the enumerators, so the result is empty
    // only while nothing is shown.
    case BrowserExtension::Missing: break;
    }
    return QStringLiteral("missing");
}

QString BrowserControlModel::extensionText() const {
    if (!shown()) return {};
    switch (host()->browserControl()->extension) {
    case BrowserExtension::Connected: return QStringLiteral("Chrome connected");
    case BrowserExtension::Installed:
        return QStringLiteral("Extension installed; open Chrome on ") + hostName() + QStringLiteral(" to connect it.");
    case BrowserExtension::Missing: break;
    }
    return QStringLiteral("Claude in Chrome is not installed in Chrome on ") + hostName() + QStringLiteral(".");
}

// Derived from extensionState(), so symbol and state name cannot disagree; an empty state gives no
// symbol.
QString BrowserControlModel::extensionSymbol() const {
    const auto state = extensionState();
    if (state == QLatin1String("connected")) return QStringLiteral("checkmark.circle.fill");
    if (state == QLatin1String("installed")) return QStringLiteral("exclamationmark.circle");
    return state.isEmpty() ? QString() : QStringLiteral("exclamationmark.triangle");
}

void BrowserControlModel::setEnabled(bool on) {
    run([on](mgkit::HostModel* h) { return h->setBrowserControl(on); }, Clears::OnSuccess, {},
        [this] { emit valueChanged(); });
    emit valueChanged(); // the switch shows the stored value until the host answers
}

void BrowserControlModel::load() {
    if (!host() || !host()->isConnected()) return;
    // The host is a parameter, not a capture: parameters are copied into the coroutine's frame,
    // whereas captures would die with this local lambda while the request is still waiting.
    auto task = [](QPointer<mgkit::HostModel> host) -> QCoro::Task<void> {
        try {
            if (host) co_await host->loadBrowserControl();
        } catch (const std::exception&) {
            // The row keeps what it shows.
        }
    };
    // Nobody awaits the task, which is why exceptions are caught inside it.
    task(host());
}

void BrowserControlModel::openInstallPage() const { QDesktopServices::openUrl(QUrl(mgkit::browserExtensionURL())); }

void BrowserControlModel::follow(mgkit::HostModel* h) {
    connect(h, &mgkit::HostModel::browserControlChanged, this, &HostSectionModel::valueChanged);
    // Each showing of the row asks for the current state.
    load();
}

} // namespace mgui
