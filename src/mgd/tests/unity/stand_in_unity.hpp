#pragma once
// A stand-in `unity` tool for tests that run the real daemon, since no Unity editor runs here: a
// shell script answering from files the test writes in $FAKE_UNITY_DIR, and stand-in editors.

#include <string>

namespace mgd::unity_testing {

// Logs each call's arguments to calls; "status" prints status.json; "open" prints open.json;
// editor commands read and write the play mode in mode. While refusal holds a reason, every
// editor command but the status query fails with it. While hold exists, a play command writes
// its pid to held and waits until hold is gone.
inline constexpr const char* stand_in_unity = R"(#!/bin/sh
dir="$FAKE_UNITY_DIR"
shift 3
echo "$*" >> "$dir/calls"
ok='{"success":true,"data":{"result":{}},"errors":[]}'
case "$1" in
status) cat "$dir/status.json" ;;
open) cat "$dir/open.json" ;;
command)
  mode=$(cat "$dir/mode")
  if [ "$2" != editor_status ] && [ -s "$dir/refusal" ]; then
    echo "{\"success\":false,\"data\":null,\"errors\":[\"$(cat "$dir/refusal")\"]}"
    exit 0
  fi
  case "$2" in
  editor_status) echo "{\"success\":true,\"data\":{\"result\":{\"playMode\":\"$mode\"}},\"errors\":[]}" ;;
  editor_play)
    if [ -e "$dir/hold" ]; then
      echo $$ > "$dir/held.tmp"; mv "$dir/held.tmp" "$dir/held"
      while [ -e "$dir/hold" ]; do sleep 0.05; done
    fi
    echo playing > "$dir/mode"; echo "$ok" ;;
  editor_stop) echo stopped > "$dir/mode"; echo "$ok" ;;
  editor_pause) if [ "$mode" = paused ]; then echo playing > "$dir/mode"; else echo paused > "$dir/mode"; fi; echo "$ok" ;;
  esac ;;
esac
)";

// What the tool's status and open print: no editor running; an editor of `version` with `pid`
// that has the project in `folder` open; an open that succeeds.
inline constexpr const char* no_editor_status = R"({"success":true,"data":{"instances":[]},"errors":[]})";
inline std::string editor_status(long long pid, const std::string& folder, const std::string& version = "6000.0.1f1") {
    return R"({"success":true,"data":{"instances":[{"project":")" + folder + R"(","version":")" + version +
           R"(","pid":)" + std::to_string(pid) + R"(,"state":"idle"}]},"errors":[]})";
}
inline constexpr const char* open_succeeds = R"({"success":true,"data":{"opened":true},"errors":[]})";

// Stand-in editors: a program to save as "Unity" (the daemon signals only a process of that
// name), which ends on SIGTERM, or ignores it.
inline constexpr const char* editor_ending = "#!/bin/sh\ntrap 'exit 0' TERM\nwhile :; do sleep 0.05; done\n";
inline constexpr const char* editor_declining = "#!/bin/sh\ntrap '' TERM\nwhile :; do sleep 0.05; done\n";

} // namespace mgd::unity_testing
