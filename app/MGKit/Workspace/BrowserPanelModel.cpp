/*
 * Turns typed, saved and page-reported addresses into one page state. An address entered or
 * restored must pass mayLoad before load announces it through loadRequested; the view answers with
 * navigated, which settles the page, the back list and the saved address. The flag pending_ ties
 * the two together: load sets it and the next landing clears it.
 */
#include "MGKit/Workspace/BrowserPanelModel.hpp"

#include <atomic>

namespace mgkit {

namespace {
std::atomic<bool> engineStarted{false};
}

void BrowserPanelModel::setEngineAvailable(bool available) { engineStarted = available; }
bool BrowserPanelModel::engineAvailable() { return engineStarted; }

QString BrowserPanelModel::withScheme(const QString& text) {
    return text.contains(QLatin1String("://")) ? text : QStringLiteral("http://") + text;
}

bool BrowserPanelModel::mayLoad(const QUrl& url) {
    if (!url.isValid()) return false;
    const auto scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return !url.host().isEmpty();
    return url.toString() == QLatin1String("about:blank");
}

void BrowserPanelModel::setSavedUrl(const QString& url) {
    // The first call goes on even when the value equals the initial empty string, because started_
    // must be set. Later calls store a new value and notify, but load nothing.
    if (url == saved_ && started_) return;
    saved_ = url;
    emit savedUrlChanged();
    if (started_) return;
    started_ = true;
    if (url.isEmpty()) return;
    setAddress(url);
    // A saved address from the host's layout is shown, and loaded only when it may be.
    const QUrl parsed(url.contains(QLatin1String("://")) || url == QLatin1String("about:blank") ? url : withScheme(url));
    if (mayLoad(parsed))
        load(parsed, false);
    else
        setRefused(true);
}

void BrowserPanelModel::setLoading(bool loading) {
    if (loading == loading_) return;
    loading_ = loading;
    emit loadingChanged();
}

void BrowserPanelModel::setHasWebView(bool has) {
    if (has == hasWebView_) return;
    hasWebView_ = has;
    emit noticeChanged();
}

QString BrowserPanelModel::notice() const {
    if (refused_) return QStringLiteral("Only http, https and about:blank addresses open here.");
    if (!hasWebView_) return QStringLiteral("Pages show here once Qt WebEngine is installed on this machine.");
    return {};
}

void BrowserPanelModel::setAddress(const QString& a) {
    if (a == address_) return;
    address_ = a;
    emit addressChanged();
}

void BrowserPanelModel::setRefused(bool refused) {
    if (refused == refused_) return;
    refused_ = refused;
    emit noticeChanged();
}

void BrowserPanelModel::open(const QString& text) {
    const auto full = text == QLatin1String("about:blank") ? text : withScheme(text.trimmed());
    const QUrl url(full, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) return;
    setAddress(full);
    if (!mayLoad(url)) {
        setRefused(true);
        return;
    }
    load(url, true);
}

void BrowserPanelModel::load(const QUrl& url, bool remember) {
    setRefused(false);
    // Opening the current page again adds no back entry. goBack passes false, so the page being
    // left is not pushed either.
    if (remember && page_.isValid() && page_ != url) back_.push_back(page_);
    page_ = url;
    pending_ = true;
    emit pageUrlChanged();
    emit loadRequested(url);
}

void BrowserPanelModel::goBack() {
    if (back_.empty()) return;
    const QUrl previous = back_.back();
    back_.pop_back();
    load(previous, false);
}

void BrowserPanelModel::navigated(const QString& url) {
    if (url.isEmpty()) return;
    const QUrl landed(url);
    // load has already pushed the former page, so this landing only corrects page_. From A,
    // opening B and being redirected to C leaves A on the back list and C as the page.
    if (pending_) {
        pending_ = false;
        if (landed != page_) {
            page_ = landed;
            emit pageUrlChanged();
        }
    } else if (landed != page_) {
        if (page_.isValid()) back_.push_back(page_);
        page_ = landed;
        emit pageUrlChanged();
    }
    setAddress(url);
    // saved_ changes before the signal, so once started_ is set the same address handed back to
    // setSavedUrl returns early.
    if (url != saved_) {
        saved_ = url;
        emit saveRequested(url);
    }
}

} // namespace mgkit
