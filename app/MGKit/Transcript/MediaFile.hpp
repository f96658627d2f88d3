#pragma once
// Local copies of host attachments, for playing videos and sharing files. They live in the app's
// own media folder (mode 0700, under the user's cache or runtime folder, never a shared /tmp), at
// <folder>/<attachment id>/<name>: the id must be a UUID and the name one plain component, so
// that nothing a host sends can point the file elsewhere. A file already there is reused.

#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "MGKit/Records/Prompts.hpp"

namespace mgkit {

class HostModel;

namespace MediaFile {

// The app's media folder, made (0700) on first use; none when no private folder can be made.
std::optional<QString> directory();
// The local path of an attachment inside `folder`, named by the last component of its name;
// none for an id that is no UUID or a name whose last component is empty, "." or "..", or
// holds a NUL.
std::optional<QString> path(const QString& folder, const QString& attachmentId, const QString& name, const QString& mimeType);
// The name with the preferred extension of its MIME type added when it has none.
QString nameWithExtension(const QString& name, const QString& mimeType);
// Whether `file` is a regular file that lies inside `folder`, checked on the file opened without
// following links.
bool isInside(const QString& folder, const QString& file);
// Fetches the record, downloads the attachment once and returns the local file's path.
QCoro::Task<QString> save(QString attachmentId, HostModel* host);

} // namespace MediaFile
} // namespace mgkit
