/*
 * Puts one host's folder model behind QML properties and copies its listing into a row list for
 * the view. The model's signals all lead to `sync`, which refills the rows and emits `changed`, so
 * the getters read straight from the model and store nothing. `restart` replaces the model for a
 * new host and on each `start`. Without a model the getters return empty values and the actions do
 * nothing.
 */
#include "MGUI/Folders/FolderPicker.hpp"
#include "MGKit/Records/Coding.hpp"

namespace mgui {

using mgkit::qs;

FolderPicker::FolderPicker(QObject* parent)
    : QObject(parent), entries_(new mgkit::RowList({"name", "path", "isGitRepo", "symbol", "identifier"}, this)) {}

void FolderPicker::setHost(mgkit::HostModel* host) {
    // The same host again keeps the browse in progress. Without a model the call goes on, so a
    // repeated null still emits `hostChanged`.
    if (host == host_ && model_) return;
    host_ = host;
    restart();
    emit hostChanged();
}

void FolderPicker::restart() {
    started_ = false;
    // Destroying the old model ends its connections too, so a late signal of the former browse
    // cannot reach `sync`.
    model_.reset();
    if (host_) {
        model_ = std::make_unique<mgkit::FolderPickerModel>(*host_);
        for (auto signal : {&mgkit::FolderPickerModel::listingChanged, &mgkit::FolderPickerModel::pathTextChanged,
                            &mgkit::FolderPickerModel::includeHiddenChanged, &mgkit::FolderPickerModel::errorChanged})
            connect(model_.get(), signal, this, &FolderPicker::sync);
    }
    // Runs without a host as well, which clears the rows of the former one.
    sync();
}

QString FolderPicker::title() const { return QStringLiteral("Folders on ") + (host_ ? host_->hostNameText() : QString()); }
QString FolderPicker::pathText() const { return model_ ? qs(model_->pathText()) : QString(); }
void FolderPicker::setPathText(const QString& text) {
    if (model_) model_->setPathText(text.toStdString());
}
bool FolderPicker::includeHidden() const { return model_ && model_->includeHidden(); }

void FolderPicker::setIncludeHidden(bool include) {
    if (!model_ || include == model_->includeHidden()) return;
    model_->setIncludeHidden(include);
    // Before `start` the flag is only handed to the model and nothing is listed.
    if (started_) model_->reload();
}

QString FolderPicker::error() const { return model_ && model_->error() ? qs(*model_->error()) : QString(); }
bool FolderPicker::hasListing() const { return model_ && model_->listing(); }
QString FolderPicker::listingPath() const { return hasListing() ? qs(model_->listing()->path) : QString(); }
bool FolderPicker::isGitRepo() const { return hasListing() && model_->listing()->isGitRepo; }

QVariantList FolderPicker::breadcrumbs() const {
    QVariantList out;
    if (!model_) return out;
    const auto crumbs = model_->breadcrumbs();
    // `last` marks the final crumb: of three, the one at i = 2, since 2 + 1 == 3.
    for (std::size_t i = 0; i < crumbs.size(); ++i)
        out << QVariantMap{{"name", qs(crumbs[i].name)}, {"path", qs(crumbs[i].path)}, {"last", i + 1 == crumbs.size()}};
    return out;
}

QString FolderPicker::newFolderHint() const { return QStringLiteral("Created in ") + listingPath() + QStringLiteral(" and opened."); }

void FolderPicker::start() {
    // Every opening starts again on the host's default folder.
    restart();
    if (!model_) return;
    // Set after `restart`, which clears it.
    started_ = true;
    model_->open(std::nullopt);
}

void FolderPicker::openPath(const QString& path) {
    if (model_) model_->open(path.toStdString());
}

void FolderPicker::createFolder(const QString& name) {
    if (model_) model_->createFolder(name.toStdString());
}

void FolderPicker::sync() {
    // Stays empty without a listing, so old entries vanish. Each row's values follow the order of
    // the names given in the constructor.
    std::vector<mgkit::RowList::Row> rows;
    if (hasListing())
        for (const auto& e : model_->listing()->entries)
            rows.push_back({qs(e.path),
                            {qs(e.name), qs(e.path), e.isGitRepo,
                             e.isGitRepo ? QStringLiteral("arrow.triangle.branch") : QStringLiteral("folder"),
                             QStringLiteral("folder-entry-") + qs(e.name)}});
    entries_->sync(std::move(rows));
    emit changed();
}

} // namespace mgui
