/*
 * Turns a host's provider records into searchable rows, and an edited form back into a
 * configuration for the host. ProvidersListModel makes one kit model per host and hands it to the
 * editor it opens, so list and editor share the same busy and error state. Requests go out through
 * that model, and its providersChanged brings the rows up to date through refresh(). A save or
 * reset that succeeds makes the editor emit `closed`, which the list answers by dropping it.
 */
#include "MGUI/Settings/ProvidersView.hpp"

#include <algorithm>
#include <set>

#include "MGKit/Records/Coding.hpp"

namespace mgui {

using mgkit::qs;

QVariantMap ProvidersText::words() {
    return {{"inNewChat", inNewChat},
            {"manage", manage},
            {"done", QStringLiteral("Done")},
            {"search", QStringLiteral("Find a provider")},
            {"rescan", QStringLiteral("Rescan")},
            {"updateCatalog", QStringLiteral("Update Catalog")},
            {"addCustom", QStringLiteral("Add Custom")},
            {"install", QStringLiteral("Install")},
            {"installAnyway", QStringLiteral("Install Anyway")},
            {"configure", QStringLiteral("Configure")},
            {"unverified", unverified},
            {"agent", QStringLiteral("Agent")},
            {"idPrompt", QStringLiteral("ID (lowercase, digits, hyphens)")},
            {"name", QStringLiteral("Name")},
            {"enabled", QStringLiteral("Enabled")},
            {"command", QStringLiteral("Discovered command")},
            {"overrideArguments", QStringLiteral("Override arguments")},
            {"arguments", QStringLiteral("Arguments")},
            {"environment", QStringLiteral("Environment variables")},
            {"variable", QStringLiteral("Variable")},
            {"value", QStringLiteral("Value")},
            {"addVariable", QStringLiteral("Add Variable")},
            {"removeVariable", QStringLiteral("Remove Variable")},
            {"reset", QStringLiteral("Reset to Automatic")},
            {"cancel", QStringLiteral("Cancel")},
            {"save", QStringLiteral("Save")}};
}

// ---- environment ----

QVariant EnvironmentListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto& e = entries_[static_cast<std::size_t>(index.row())];
    if (role == KeyRole) return e.key;
    if (role == ValueRole) return e.value;
    return {};
}

QHash<int, QByteArray> EnvironmentListModel::roleNames() const { return {{KeyRole, "key"}, {ValueRole, "value"}}; }

void EnvironmentListModel::setEntries(std::vector<Entry> entries) {
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
}

void EnvironmentListModel::add() {
    const int row = rowCount();
    // The new row is announced by the index it will have: with two entries, row 2. Its name is
    // blank, and build() refuses the form until it gets one.
    beginInsertRows({}, row, row);
    entries_.push_back({});
    endInsertRows();
}

void EnvironmentListModel::remove(int row) {
    if (row < 0 || row >= rowCount()) return;
    beginRemoveRows({}, row, row);
    entries_.erase(entries_.begin() + row);
    endRemoveRows();
}

void EnvironmentListModel::setKey(int row, const QString& key) {
    // An unchanged key sends no signal, so a field that writes back what it shows starts no loop
    // of updates.
    if (row < 0 || row >= rowCount() || entries_[std::size_t(row)].key == key) return;
    entries_[std::size_t(row)].key = key;
    emit dataChanged(index(row), index(row), {KeyRole});
}

void EnvironmentListModel::setValue(int row, const QString& value) {
    if (row < 0 || row >= rowCount() || entries_[std::size_t(row)].value == value) return;
    entries_[std::size_t(row)].value = value;
    emit dataChanged(index(row), index(row), {ValueRole});
}

// ---- editor ----

namespace {
// Unicode space separators and the tab, not line breaks.
QString trimSpaces(const QString& s) {
    // The tab is named because Unicode files it under control characters, as it does the line
    // feed, which stays.
    auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    // Half-open range of what is kept: "\tA B " ends with a = 1 and b = 4, giving "A B". In an
    // all-blank text a runs up to b, and the result is empty.
    qsizetype a = 0, b = s.size();
    while (a < b && blank(s[a])) ++a;
    while (b > a && blank(s[b - 1])) --b;
    return s.mid(a, b - a);
}
} // namespace

// name0_ and initialId_ keep the values the editor opened with: the title stays put while the name
// is edited, and reset() still addresses the stored provider after the id field changes.
ProviderEditorModel::ProviderEditorModel(mgkit::ProvidersModel& model, const mgkit::ProviderConfig& initial, bool creating,
                                         bool hostDefault, QObject* parent)
    : QObject(parent), model_(&model), name0_(qs(initial.name)), initialId_(initial.id), creating_(creating),
      hostDefault_(hostDefault), id_(qs(initial.id)), name_(qs(initial.name)), command_(qs(initial.command.value_or(""))),
      enabled_(initial.enabled), overridesArguments_(initial.args.has_value()) {
    // One argument per line, the form build() splits again. A missing list and an empty one both
    // give empty text; overridesArguments_ keeps them apart.
    QStringList lines;
    for (const auto& a : initial.args.value_or(std::vector<std::string>{})) lines << qs(a);
    arguments_ = lines.join(u'\n');
    std::vector<EnvironmentListModel::Entry> env;
    for (const auto& [key, value] : initial.env) env.push_back({qs(key).normalized(QString::NormalizationForm_C), qs(value)});
    // By Unicode scalar values after normalisation: capitals before small letters.
    std::stable_sort(env.begin(), env.end(), [](const auto& a, const auto& b) {
        // Compared as UCS-4 because UTF-16 units would misplace characters beyond U+FFFF: U+1F600
        // starts with the unit D83D and would sort before U+FF21, though its value is higher.
        const auto x = a.key.toUcs4(), y = b.key.toUcs4();
        return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
    });
    environment_.setEntries(std::move(env));
    // busy() and error() read through to the kit model, so its signals have to be passed on for
    // the form to update.
    connect(&model, &mgkit::ProvidersModel::busyChanged, this, &ProviderEditorModel::changed);
    connect(&model, &mgkit::ProvidersModel::errorChanged, this, &ProviderEditorModel::changed);
}

QString ProviderEditorModel::commandHeader() const {
    return QStringLiteral("Command on ") + (model_ && model_->host() ? model_->host()->hostNameText() : QString());
}

QString ProviderEditorModel::error() const {
    if (error_) return *error_;
    return model_ && model_->error() ? qs(*model_->error()) : QString();
}

bool ProviderEditorModel::busy() const { return model_ && model_->busy(); }

// Sends and changes nothing. The first bad variable ends it with a message and no configuration,
// which is how save() tells the two outcomes apart.
ProviderEditorModel::Built ProviderEditorModel::build() const {
    mgkit::ProviderConfig c;
    std::set<QString> keys;
    for (const auto& e : environment_.entries()) {
        // Trimmed and composed before the duplicate test, so "PATH" and "PATH " clash instead of
        // becoming two variables. Values are taken exactly as entered.
        const QString key = trimSpaces(e.key).normalized(QString::NormalizationForm_C);
        if (key.isEmpty() || !keys.insert(key).second) return {std::nullopt, ProvidersText::envError};
        c.env[key.toStdString()] = e.value.toStdString();
    }
    c.id = id_.toStdString();
    c.name = name_.toStdString();
    c.enabled = enabled_;
    // A blank command leaves the field unset, which stands for the discovered one; an empty string
    // would be a set value.
    const QString command = command_.trimmed();
    if (!command.isEmpty()) c.command = command.toStdString();
    // With the override on, empty text still sends an empty list, meaning no arguments; with it
    // off, no list is sent at all.
    if (overridesArguments_) {
        std::vector<std::string> args;
        // Empty lines are dropped but spaces are kept: "--model", a blank line and "my model" give
        // two arguments, the second with its space.
        for (const auto& line : arguments_.split(u'\n'))
            if (!line.isEmpty()) args.push_back(line.toStdString());
        c.args = std::move(args);
    }
    return {std::move(c), {}};
}

void ProviderEditorModel::finish(QCoro::Task<bool> request) {
    // The editor may be deleted while the request runs, so it is held weakly and checked after the
    // wait. On failure nothing is emitted and the form stays open with its input.
    auto task = [](QPointer<ProviderEditorModel> self, QCoro::Task<bool> request) -> QCoro::Task<void> {
        const bool ok = co_await std::move(request);
        if (self && ok) emit self->closed();
    };
    task(this, std::move(request));
}

void ProviderEditorModel::save() {
    if (!model_ || model_->busy()) return;
    // Each save starts without an earlier message, so a refusal by the host is never hidden.
    error_.reset();
    auto built = build();
    if (!built.config) error_ = built.error;
    // Sent in both cases: it shows the form's new message, or takes down the old one before the
    // request starts.
    emit changed();
    if (built.config) finish(model_->save(std::move(*built.config)));
}

void ProviderEditorModel::reset() {
    // A new agent has nothing stored on the host to go back to.
    if (!model_ || model_->busy() || creating_) return;
    error_.reset();
    emit changed();
    finish(model_->reset(initialId_));
}

// ---- the list ----

ProvidersListModel::ProvidersListModel(QObject* parent) : QObject(parent) {
    using P = mgkit::ProviderInfo;
    // Rows are identified by provider id, so that is what must stay unique and stable between two
    // syncs.
    rows_ = new mgkit::RecordList<P>(
        [](const P& p) { return qs(p.config.id); },
        {{"id", [](const P& p) { return QVariant(qs(p.config.id)); }},
         {"name", [](const P& p) { return QVariant(qs(p.config.name)); }},
         {"status", [](const P& p) { return QVariant(mgkit::status(p)); }},
         {"commandLine", [](const P& p) { return QVariant(mgkit::commandLine(p).value_or(QString())); }},
         {"showsInstall", [](const P& p) { return QVariant(p.installable && !p.available); }}},
        this);
}

void ProvidersListModel::setHost(mgkit::HostModel* host) {
    if (host == host_) return;
    // Also drops the lambda below, which has this object as its context; left connected, the old
    // host's state changes would be handled as if they were the new one's.
    if (host_) disconnect(host_, nullptr, this, nullptr);
    // The editor works on the kit model, so it is closed before that model is deleted.
    closeEditor();
    delete model_.data();
    host_ = host;
    // The pending id belongs to the old host; the new one may list an agent with the same id,
    // which nobody was asked about.
    confirming_.clear();
    if (host_) {
        model_ = new mgkit::ProvidersModel(*host_, this);
        connect(model_, &mgkit::ProvidersModel::providersChanged, this, &ProvidersListModel::refresh);
        connect(model_, &mgkit::ProvidersModel::busyChanged, this, &ProvidersListModel::stateChanged);
        connect(model_, &mgkit::ProvidersModel::errorChanged, this, &ProvidersListModel::stateChanged);
        connect(host_, &mgkit::HostModel::infoChanged, this, &ProvidersListModel::hostChanged);
        // The list loads when it shows with the host connected, and again when the host connects.
        connect(host_, &mgkit::HostModel::stateChanged, this, [this] {
            const bool connected = isConnected();
            // Loads only on the step from disconnected to connected, which is why wasConnected_ is
            // updated after this test.
            if (connected && !wasConnected_ && autoLoad_ && completed_) load(false);
            wasConnected_ = connected;
            emit hostChanged();
        });
        // A host that is already connected makes no such step, so its first load happens here.
        wasConnected_ = isConnected();
        if (wasConnected_ && autoLoad_ && completed_) load(false);
    }
    refresh();
    emit hostChanged();
    emit stateChanged();
}

void ProvidersListModel::componentComplete() {
    // While QML sets the properties, classBegin() has cleared this flag, so setHost() does not
    // load before autoLoad has its final value; the load follows here. An object made in C++
    // starts with the flag set and loads straight from setHost().
    completed_ = true;
    if (autoLoad_ && isConnected()) load(false);
}

QString ProvidersListModel::newChatAgents() const {
    QStringList names;
    if (host_)
        for (const auto& a : host_->agents()) names << qs(a.name);
    return names.join(QStringLiteral(", "));
}

QString ProvidersListModel::listFooter() const {
    return QStringLiteral("Agents run on ") + (host_ ? host_->hostNameText() : QString()) +
           QStringLiteral(". Changes apply to chats started afterwards. API keys or other config paths can be set as "
                          "environment variables.");
}

void ProvidersListModel::setQuery(const QString& q) {
    if (q == query_) return;
    query_ = q;
    refresh();
}

void ProvidersListModel::refresh() {
    // A copy, so clearing the environment below leaves the kit model's records whole; configure()
    // needs their values for the editor.
    auto list = model_ ? model_->providers(query_) : std::vector<mgkit::ProviderInfo>{};
    for (auto& p : list) p.config.env.clear(); // rows never carry the values
    rows_->sync(list);
    emit rowsChanged();
}

QString ProvidersListModel::error() const { return model_ && model_->error() ? qs(*model_->error()) : QString(); }

// Looks through the kit model's list without the search text, so an agent hidden by the query is
// still found. The result points into that list: use it at once and do not keep it across a
// request.
const mgkit::ProviderInfo* ProvidersListModel::find(const QString& id) const {
    if (!model_) return nullptr;
    const auto& list = model_->providers();
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return qs(p.config.id) == id; });
    return it == list.end() ? nullptr : &*it;
}

QString ProvidersListModel::confirmText() const {
    const auto* p = find(confirming_);
    if (!p) return {};
    return qs(p->config.name) +
           QStringLiteral(" comes from the registry without a checksum: nothing shows that the download is the one its "
                          "publisher released. It runs on ") +
           (host_ ? host_->hostNameText() : QString()) + QStringLiteral(" with your permissions.");
}

void ProvidersListModel::load(bool updateCatalog) {
    if (!model_ || !isConnected()) return;
    model_->load(updateCatalog);
}

void ProvidersListModel::install(const QString& id) {
    const auto* p = find(id);
    if (!model_ || !p || model_->busy()) return;
    // Nothing is sent yet: the id is only remembered, which gives confirmText() its agent, and
    // confirmInstall() or cancelInstall() settles it.
    if (p->unverified) {
        confirming_ = id;
        emit stateChanged();
        return;
    }
    model_->install(id.toStdString());
}

void ProvidersListModel::confirmInstall() {
    // Taken out and cleared before the request, so a second confirmation finds an empty id and
    // installs nothing.
    const QString id = confirming_;
    confirming_.clear();
    emit stateChanged();
    // Looked up again because the list may have changed while the question was open. The extra
    // argument passes on the person's consent.
    if (model_ && !id.isEmpty() && find(id)) model_->install(id.toStdString(), true);
}

void ProvidersListModel::cancelInstall() {
    confirming_.clear();
    emit stateChanged();
}

void ProvidersListModel::openEditor(const mgkit::ProviderConfig& config, bool creating) {
    if (!model_) return;
    closeEditor();
    // `config` may point into the kit model's list; the editor's constructor copies what it needs.
    // An agent being created cannot be the host's default yet, so that is not asked.
    editor_ = new ProviderEditorModel(*model_, config, creating, !creating && model_->isHostDefault(config.id), this);
    connect(editor_, &ProviderEditorModel::closed, this, &ProvidersListModel::closeEditor);
    emit editorChanged();
}

void ProvidersListModel::configure(const QString& id) {
    // Opens from the kit model's record rather than the row, since rows lack the environment; an
    // unknown id does nothing.
    if (const auto* p = find(id)) openEditor(p->config, false);
}

void ProvidersListModel::addCustom() {
    mgkit::ProviderConfig c;
    c.enabled = true;
    openEditor(c, true);
}

void ProvidersListModel::closeEditor() {
    if (!editor_) return;
    // The sheet cannot be dismissed while its request runs.
    if (editor_->busy()) return;
    // Deleted later, because this slot can be running inside the editor's own `closed` signal, and
    // deleting the sender there would pull it from under its caller. The pointer is cleared first
    // so that editorChanged() already reads as no editor.
    editor_->deleteLater();
    editor_ = nullptr;
    emit editorChanged();
}

} // namespace mgui
