/*
 * Keeps a daemon-made file in two steps: `new_file` picks the id and path, the caller writes the
 * bytes, and `put_attachment` then stores the record under that same id.
 */
#include "mgd/attachments/stored.hpp"

#include "mgd/app/app.hpp"
#include "mgd/os/private_folders.hpp"

namespace mgd::attachments {

NewFile new_file(app::App& app) {
    std::filesystem::path folder = app.paths.attachments();
    os::paths::create_private_folder(folder);
    NewFile file;
    file.id = store::new_id();
    file.path = folder / file.id;
    return file;
}

mg_proto::domain::Attachment put_attachment(app::App& app, const NewFile& file, std::string name,
                                            std::string mime_type, std::uint64_t size) {
    mg_proto::domain::Attachment a;
    a.id = file.id;
    a.name = std::move(name);
    a.mimeType = std::move(mime_type);
    // Taken from the caller as it stands; the file is not measured here.
    a.size = size;
    a.path = file.path.string();
    a.createdAt = store::now();
    app.store.put(store::Table::Attachments, a.id, a);
    return a;
}

} // namespace mgd::attachments
