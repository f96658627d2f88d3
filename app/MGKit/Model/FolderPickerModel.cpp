/*
 * Asks the host for folder listings and turns each change into a signal for the picker.
 * createFolder and reload both end in open, the one place that replaces the listing, so the path
 * field and the error are brought up to date there too. A failed request ends as text in the error
 * and leaves the last listing standing. After a reply, the coroutines look at a QPointer before
 * they touch a member, since the model may be destroyed while the host works.
 */
#include "MGKit/Model/FolderPickerModel.hpp"

#include "MGKit/Client/HostConnectionError.hpp"

namespace mgkit {

// The path text reads the member listing_, not the argument, which is moved from by then. That
// relies on listing_ being declared before pathText_.
FolderPickerModel::FolderPickerModel(HostModel& host, std::optional<DirectoryListing> listing, QObject* parent)
    : QObject(parent), host_(&host), listing_(std::move(listing)), pathText_(listing_ ? listing_->path : std::string()) {}

void FolderPickerModel::setPathText(std::string text) {
    if (pathText_ == text) return;
    pathText_ = std::move(text);
    emit pathTextChanged();
}

// Changes the flag only: the listing shown stays as it is until the next open or reload sends the
// new value.
void FolderPickerModel::setIncludeHidden(bool include) {
    if (includeHidden_ == include) return;
    includeHidden_ = include;
    emit includeHiddenChanged();
}

void FolderPickerModel::setError(std::optional<std::string> error) {
    if (error_ == error) return;
    error_ = std::move(error);
    emit errorChanged();
}

QCoro::Task<void> FolderPickerModel::open(std::optional<std::string> path) {
    QPointer<FolderPickerModel> self(this);
    // Two opens in a row take 1 and 2; when the reply to 1 arrives, generation_ is 2, so its
    // listing or its error is dropped.
    const auto generation = ++generation_;
    std::optional<DirectoryListing> reply;
    std::optional<std::string> failure;
    try {
        if (!host_) throw HostConnectionError::closed();
        reply = co_await host_->listDirectory(std::move(path), includeHidden_);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (!self || generation != generation_) co_return; // a newer open owns the picker now
    if (failure) {
        setError(failure);
        co_return;
    }
    if (listing_ != reply) {
        listing_ = std::move(reply);
        emit listingChanged();
    }
    // Set even when the listing is equal, so that text typed but not opened gives way to the
    // host's path.
    setPathText(listing_->path);
    setError(std::nullopt);
}

QCoro::Task<void> FolderPickerModel::createFolder(std::string name) {
    if (!listing_) co_return;
    QPointer<FolderPickerModel> self(this);
    std::optional<DirectoryEntry> made;
    try {
        if (!host_) throw HostConnectionError::closed();
        made = co_await host_->createDirectory(listing_->path, std::move(name));
    } catch (const std::exception& e) {
        if (self) setError(std::string(e.what()));
        co_return;
    }
    if (!self) co_return;
    // A named argument, not a temporary inside the co_await: GCC 12 destroys such a temporary
    // twice.
    std::optional<std::string> path = made->path;
    co_await open(std::move(path));
}

QCoro::Task<void> FolderPickerModel::reload() {
    std::optional<std::string> path; // the default folder without a listing
    if (listing_) path = listing_->path;
    co_await open(std::move(path));
}

std::vector<FolderPickerModel::Breadcrumb> FolderPickerModel::breadcrumbs() const {
    if (!listing_) return {};
    return breadcrumbs(listing_->path, listing_->home);
}

// With home "/home/me", the path "/home/me/src" gives "~" and then "src". The "/" added to home
// keeps "/home/me2" from counting as a folder below it.
std::vector<FolderPickerModel::Breadcrumb> FolderPickerModel::breadcrumbs(const std::string& path, const std::string& home) {
    std::vector<Breadcrumb> out;
    std::string rest;
    if (!home.empty() && (path == home || path.starts_with(home + "/"))) {
        out.push_back({"~", home});
        rest = path.substr(home.size());
    } else {
        out.push_back({"/", "/"});
        rest = path.empty() ? std::string() : path.substr(1);
    }
    std::size_t at = 0;
    while (at <= rest.size()) {
        auto slash = rest.find('/', at);
        if (slash == std::string::npos) slash = rest.size();
        auto piece = rest.substr(at, slash - at);
        if (!piece.empty()) {
            const auto& previous = out.back().path;
            // The crumb is built in full before push_back can move the vector's storage, so
            // `previous` is still valid while it is read. After the root no second slash is added:
            // "usr" becomes "/usr", then "lib" becomes "/usr/lib".
            out.push_back({piece, previous.ends_with('/') ? previous + piece : previous + "/" + piece});
        }
        at = slash + 1;
    }
    return out;
}

} // namespace mgkit
