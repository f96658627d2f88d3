/*
 * Walks a JSON value depth first and moves base64 media out of it into attachment files. Each hit
 * is decoded, written and recorded before the object is changed, so a failure leaves that object
 * with its data.
 */
#include "mgd/attachments/inline_media.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "mg_crypto/base64.hpp"
#include "mg_proto/domain/attachment.hpp"
#include "mgd/agents/json_lookup.hpp" // inline media come in agent payloads, read leniently
#include "mgd/app/app.hpp"
#include "mgd/attachments/stored.hpp"

namespace mgd::attachments {

namespace json = mg_proto::json;

namespace {

bool starts_with(const std::string& s, std::string_view prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// Writes the bytes as attachments/<id> and records them; returns the new id.
std::string store_media(app::App& app, const mg_crypto::Bytes& bytes, const std::string& mime_type) {
    NewFile file = new_file(app);
    {
        std::ofstream out(file.path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closed before the check, since buffered bytes may reach the file only now and a full
        // disk would show up here.
        out.close();
        if (!out)
            throw std::runtime_error("writing " + file.path.string() + " failed: " + std::strerror(errno));
    }
    std::string name = starts_with(mime_type, "video/") ? "video" : "image";
    return put_attachment(app, file, std::move(name), mime_type, bytes.size()).id;
}

void extract(app::App& app, json::Value& value) {
    if (value.is_array()) {
        for (auto& item : value.as_array())
            extract(app, item);
        return;
    }
    if (!value.is_object())
        return;
    const std::string* mime = agents::json_lookup::string_at(value, {"mimeType"});
    const std::string* type = agents::json_lookup::string_at(value, {"type"});
    std::string_view data_key;
    // The type decides first: an object of type "image" is searched for "data" only, even if it
    // also has a "blob".
    if (type && *type == "image")
        data_key = "data";
    else if (mime && mime->size() >= 6 && (starts_with(*mime, "image/") || starts_with(*mime, "video/")))
        data_key = "blob";
    if (!data_key.empty()) {
        const std::string* data = agents::json_lookup::string_at(value, {data_key});
        // Empty data is skipped, so a value that was already rewritten is not stored a second
        // time.
        if (data && !data->empty()) {
            mg_crypto::Bytes bytes = mg_crypto::base64_decode(*data);
            // An image without a mimeType is recorded as image/png.
            std::string id = store_media(app, bytes, mime ? *mime : "image/png");
            agents::json_lookup::set_member(value, data_key, json::Value(""));
            agents::json_lookup::set_member(value, "attachmentId", json::Value(std::move(id)));
        }
    }
    // Members are walked whether or not the object matched. This is how a blob inside {"type":
    // "resource", "resource": {...}} is found: the outer object does not match, the inner one does
    // by its mimeType.
    for (auto& m : value.as_object())
        extract(app, m.value);
}

} // namespace

void extract_inline_media(app::App& app, json::Value& value) { extract(app, value); }

} // namespace mgd::attachments
