#pragma once
// Secrets given on the command line are readable by every local user (/proc/<pid>/cmdline); the
// daemon overwrites them in its own argument memory once they are parsed.

namespace mgd::core {

// Overwrites the value of --open-pairing-token in argv with "x"s; call once the arguments are
// parsed. The environment variable form is untouched.
void hide_secret_arguments(int argc, char** argv);

} // namespace mgd::core
