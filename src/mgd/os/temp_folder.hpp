#pragma once
// A folder of its own for a task's scratch files, removed with everything in it when the object
// goes.

#include <filesystem>
#include <string_view>

namespace mgd::os {

class TempFolder {
public:
    // Makes parent/<prefix> plus six random characters, readable by the owner only; an FsError
    // when it cannot.
    TempFolder(const std::filesystem::path& parent, std::string_view prefix);
    // A failed removal is logged.
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace mgd::os
