#include "mgd/pull_requests/cli.hpp"

#include <sys/wait.h>

#include <stdexcept>
#include <system_error>

#include "mgd/git/runner.hpp"
#include "mgd/os/offload.hpp"
#include "mgd/os/process_output.hpp"
#include "mgd/text/text.hpp"

namespace mgd::pull_requests {

namespace asio = boost::asio;

std::string run_cli_blocking(const std::string& program, const std::filesystem::path& directory,
                             const std::vector<std::string>& arguments, std::chrono::milliseconds limit) {
    os::process::Launch launch;
    launch.program = program;
    launch.argv.push_back(program);
    launch.argv.insert(launch.argv.end(), arguments.begin(), arguments.end());
    launch.cwd = directory;
    os::process::Output output;
    try {
        output = os::process::run_limited(std::move(launch), limit);
    } catch (const std::system_error& e) {
        throw std::runtime_error("cannot run " + program + ": " + e.code().message());
    }
    if (output.timed_out)
        throw std::runtime_error(program + " timed out after " + std::to_string(limit.count()) + " ms");
    if (!WIFEXITED(output.status) || WEXITSTATUS(output.status) != 0)
        throw std::runtime_error(program + " failed: " + git::trim(text::utf8_lossy(output.err)));
    return text::utf8_lossy(output.out);
}

asio::awaitable<std::string> run_cli(std::string program, std::filesystem::path directory,
                                     std::vector<std::string> arguments, std::chrono::milliseconds limit) {
    auto task = [program = std::move(program), directory = std::move(directory), arguments = std::move(arguments),
                 limit] { return run_cli_blocking(program, directory, arguments, limit); };
    co_return co_await os::offload::run(std::move(task));
}

} // namespace mgd::pull_requests
