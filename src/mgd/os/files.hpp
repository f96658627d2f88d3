#pragma once
// Files of a workspace's checkout: paths are resolved so that neither ".." nor a link can leave
// the checkout, folders are listed and files read in chunks.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "mg_proto/domain/git.hpp"
#include "mg_proto/messages/attachment_chunk.hpp"
#include "mgd/os/unique_fd.hpp"

namespace mgd::os::files {

// `inner` lies within `root` (both canonical), compared component by component.
bool contains(const std::filesystem::path& root, const std::filesystem::path& inner);

// `path` (relative to root, or absolute) made canonical; refused "{} is outside {}" (the path as
// asked, the canonical root) when it leaves root; the file system's error when it does not exist.
std::filesystem::path resolve(const std::string& root, const std::string& path);

// The entries of a folder of the checkout, ".git" left out: folders first, then by lower-case name.
std::vector<mg_proto::domain::FileEntry> list(const std::string& root, const std::string& path);

// Opens `target` (canonical, within the canonical root) one component at a time from the root,
// following no link on the way: what is opened is what the check saw, or the call fails.
os::UniqueFd open_beneath(const std::filesystem::path& canonical_root, const std::filesystem::path& target);

// At most `length` bytes (and at most max_chunk_length) of a file of the checkout from `offset`.
mg_proto::messages::AttachmentChunk read(const std::string& root, const std::string& path, std::uint64_t offset,
                                          std::uint64_t length);

} // namespace mgd::os::files
