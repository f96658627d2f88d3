#pragma once
// Worktree creates that a stop may cut short. Before git starts on a new worktree, a note in the
// data folder names its folder, its branch and where a new branch starts; the note goes once a
// workspace record points at the worktree and its lock is gone, or once a failed create has
// undone itself. A note found at start-up names a create that neither finished nor was undone:
// what git had made of it goes, and only that. The create's worktree is locked with a reason of
// its own until the create is recorded, which tells it from a worktree a person made at that
// folder meanwhile; the lock never outlives the note.

#include <filesystem>
#include <optional>
#include <string>

namespace mgd::app {
class App;
}

namespace mgd::worktrees::pending {

struct Create {
    std::filesystem::path repository;
    std::filesystem::path folder;
    std::string branch;
    bool branch_existed = false; // a branch that was there before is never deleted
    std::filesystem::path note;  // the note's own file
    std::string lock;            // the reason the create's worktree is locked with; none in older notes
    std::string start;           // the commit a branch the create makes starts at; none in older notes
    // Steps of an undo done so far, noted as each is through: a second cut never repeats one, so
    // what a person made at the folder or under the branch's name since is never taken for them.
    bool worktree_undone = false;
    bool branch_deleted = false;
};

// Writes the note of a create about to start from `base`, undoing first what an earlier note of
// that folder names. None when the folder is there already, empty (git takes it; it is not the
// create's to undo) or a worktree git lists (git refuses it). Throws "'{folder}' already exists"
// while another create of that folder runs, and with what to do when the folder holds anything
// else; and, saying why, when the earlier note's undo fails or the note cannot be written.
std::optional<Create> begin(app::App& app, const std::filesystem::path& repository, const std::filesystem::path& folder,
                            std::string branch, std::string_view base);
// The create finished and is recorded: its worktree is unlocked and its note goes; when the
// unlock fails (a stop ended its git) the note stays, for the next start to unlock. Blocking;
// never throws.
void finished(const Create& create);
// The create is over but its note stays for the next start (its folder could not be undone).
void let_go(const Create& create);
// Undoes what git made of the create: its worktree, the one locked with the create's own reason
// whatever a cut add or removal left of it, when it holds nothing but its HEAD's files (byte for
// byte, or the start of one that a cut write left) and no commit that only its HEAD or HEAD's log
// reaches; git's record of it when its folder is gone and the lock went first; an empty folder it
// left, or one holding only the files and `.git` file a cut add left once git had taken its own
// git folder; and the branch when the create made it and it still points at the create's start.
// A worktree that is not the create's, or holds anything else, is kept and the log says why; one
// of the create's is handed back unlocked. Each step done is noted. True when nothing of it is
// left and the note is gone. Once the daemon's stop has begun it starts no further step: the note
// stays for the next start. Blocking; never throws.
bool clear(app::App& app, const Create& create);
// At start-up: clears every note left (above) whose folder no workspace record names, and drops
// each note but one whose undo failed, left for the next start or create. Blocking; failures are
// logged.
void clear_left_over(app::App& app);

} // namespace mgd::worktrees::pending
