#pragma once
// The browser panel's rules: what an address typed or saved becomes, which pages may load (http,
// https and about:blank only), the back list, and saving each new address the page lands on.
// The web view loads what `loadRequested` names, reports where it landed through `navigated`
// and asks `allows` before every navigation the page starts itself.

#include <vector>

#include <QObject>
#include <QString>
#include <QUrl>

namespace mgkit {

class BrowserPanelModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString savedUrl READ savedUrl WRITE setSavedUrl NOTIFY savedUrlChanged)
    Q_PROPERTY(QString address READ address NOTIFY addressChanged)
    Q_PROPERTY(QString pageUrl READ pageUrl NOTIFY pageUrlChanged)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY pageUrlChanged)
    Q_PROPERTY(bool isLoading READ isLoading WRITE setLoading NOTIFY loadingChanged)
    Q_PROPERTY(bool hasWebView READ hasWebView WRITE setHasWebView NOTIFY noticeChanged)
    Q_PROPERTY(bool engineAvailable READ engineAvailable CONSTANT)
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
    Q_PROPERTY(QString placeholder READ placeholder CONSTANT)

public:
    explicit BrowserPanelModel(QObject* parent = nullptr) : QObject(parent) {}

    // Text without "://" is taken as an http address.
    static QString withScheme(const QString& text);
    static bool mayLoad(const QUrl& url);
    // Set once by the program after it started the web engine, before any window.
    static void setEngineAvailable(bool available);
    static bool engineAvailable();

    QString savedUrl() const { return saved_; }
    // Read once, when the panel comes on screen: it opens the saved address.
    void setSavedUrl(const QString& url);
    QString address() const { return address_; }
    QString pageUrl() const { return page_.toString(); }
    bool canGoBack() const { return !back_.empty(); }
    bool isLoading() const noexcept { return loading_; }
    void setLoading(bool loading);
    bool hasWebView() const noexcept { return hasWebView_; }
    void setHasWebView(bool has);
    QString notice() const;
    static QString placeholder() { return QStringLiteral("http://localhost:3000"); }

    // Return in the address field. Text that makes no address is ignored and stays typed.
    Q_INVOKABLE void open(const QString& text);
    Q_INVOKABLE void goBack();
    Q_INVOKABLE void reload() { emit reloadRequested(); }
    // The page landed on a new address: the load asked for (or where it redirected), or one the
    // page went to itself (a link, a form, a script), which goes on the back list.
    Q_INVOKABLE void navigated(const QString& url);
    // Whether the page may go to an address it asks for itself.
    Q_INVOKABLE static bool allows(const QUrl& url) { return mayLoad(url); }

signals:
    void savedUrlChanged();
    void addressChanged();
    void pageUrlChanged();
    void loadingChanged();
    void noticeChanged();
    void saveRequested(const QString& address);
    void loadRequested(const QUrl& url);
    void reloadRequested();

private:
    void setAddress(const QString& a);
    void load(const QUrl& url, bool remember);
    void setRefused(bool refused);

    QString saved_, address_;
    bool started_ = false, loading_ = false, hasWebView_ = false, refused_ = false;
    // A load asked of the view has not landed yet: where it lands replaces the page, no new entry.
    bool pending_ = false;
    QUrl page_;
    std::vector<QUrl> back_;
};

} // namespace mgkit
