// Installing a registry agent whose gzip tar archive is about 100 MiB, from an HTTPS server on
// loopback: the installer's download with its running SHA-256, the unpacking and the move into
// place, beside curl piped into sha256sum and tar x for the same file from the same server.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>

#include "mgd/agents/install/install.hpp"
#include "mgd/agents/registry/files.hpp"
#include "mgd/tests/registry/https_server.hpp"
#include "mgd/tests/support/temp_dir.hpp"
#include "mgd/updates/download.hpp"

namespace {

namespace fs = std::filesystem;
namespace reg = mgd::agents::registry;
using Clock = std::chrono::steady_clock;

// A whole number of MiB, since write_payload writes 1 MiB blocks until it reaches this: any other
// size would be rounded up to the next block.
constexpr std::uint64_t payload_size = 100ull << 20;
constexpr int runs = 3;

std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// For a pipeline the shell reports the status of its last command, so a curl that fails ahead of
// sha256sum does not throw here; the digest comparison in main catches it.
void shell(const std::string& command) {
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

// Incompressible bytes, so the archive is as large as what it holds.
void write_payload(const fs::path& file) {
    std::ofstream out(file, std::ios::binary);
    // The fixed seed gives the same bytes on every run. It must not be zero: shifts and XORs of
    // zero stay zero.
    std::uint64_t x = 0x9e3779b97f4a7c15ull;
    std::string block(1 << 20, '\0');
    for (std::uint64_t written = 0; written < payload_size; written += block.size()) {
        // Each step of the generator fills eight bytes, low byte first. The block's size divides
        // by 8, so i + b stays inside it.
        for (std::size_t i = 0; i < block.size(); i += 8) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            for (std::size_t b = 0; b < 8; ++b)
                block[i + b] = static_cast<char>(x >> (8 * b));
        }
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
}

template <class F>
double seconds_of(F&& f) {
    auto start = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Both contenders are rated on the archive's compressed size, not on what it unpacks to: 104857600
// bytes in 0.5 s give 200 MiB/s.
double mib_per_s(std::uint64_t bytes, double seconds) { return static_cast<double>(bytes) / (1 << 20) / seconds; }

} // namespace

int main() {
    mgd::testing::TempDir root;
    fs::create_directories(root / "tree/bin");
    write_payload(root / "tree/lib.bin");
    {
        // The unnamed stream closes at the end of this statement, so the script is on file before
        // its mode is set, and tar then records that mode.
        std::ofstream(root / "tree/bin/agent") << "#!/bin/sh\necho agent\n";
        fs::permissions(root / "tree/bin/agent", fs::perms(0755));
    }
    // Packed relative to the tree, so the members are bin and lib.bin at the top level, where the
    // "bin/agent" entry and the check after installing look for them.
    shell("tar -C " + quoted(root / "tree") + " -cf - bin lib.bin | gzip -1 > " + quoted(root / "agent.tar.gz"));
    const std::string archive = slurp(root / "agent.tar.gz");
    mgd::updates::Sha256 digest;
    digest.update(archive);
    const std::string sha256 = digest.hex(); // finishes the digest: taken once

    mgd::registry_testing::HttpsServer server(root / "tls");
    server.route("/agent.tar.gz", mgd::registry_testing::Reply{200, archive, {}, false});
    const std::string url = server.url("/agent.tar.gz");
    ::setenv("MG_CA_FILE", server.certificate().c_str(), 1);

    reg::Binary binary{url, "bin/agent", sha256, {}, {}};
    std::map<std::string, reg::Binary> binaries{{std::string(reg::platform()), binary}};
    reg::CatalogAgent agent{"bench", "Bench", "1.0", "A benchmark agent", reg::Distribution{binaries, {}, {}}};
    const fs::path install_dir = root / "providers/bench/1.0";

    double installer = 0, pipeline = 0;
    for (int i = 0; i < runs; ++i) {
        // Cleared before the clock starts: each round installs from nothing, and the removal is
        // not in its time.
        fs::remove_all(install_dir);
        double s = seconds_of([&] { mgd::agents::install::install(agent, install_dir); });
        if (!fs::exists(install_dir / "lib.bin"))
            throw std::runtime_error("the installer left no payload");
        // The fastest round counts: 180, 200 and 190 MiB/s give 200.
        installer = std::max(installer, mib_per_s(archive.size(), s));

        // tar stops reading at the end of the archive, before gzip's trailer: -p keeps tee
        // feeding sha256sum after that.
        const fs::path out = root / "piped";
        fs::remove_all(out);
        fs::create_directories(out);
        // Within the braces descriptor 3 is the pipe to sha256sum, while tee's standard output
        // goes to tar. One download thus feeds the digest and the unpacking at the same time.
        const std::string command = "{ curl -sS --fail --cacert " + quoted(server.certificate()) + " '" + url +
                                    "' | tee -p /dev/fd/3 | tar -xzf - -C " + quoted(out) + "; } 3>&1 | sha256sum > " +
                                    quoted(root / "piped.sum");
        s = seconds_of([&] { shell(command); });
        // sha256sum prints 64 hex digits and then a file name, so only the digits are compared.
        if (slurp(root / "piped.sum").substr(0, 64) != sha256)
            throw std::runtime_error("the pipeline's digest differs");
        pipeline = std::max(pipeline, mib_per_s(archive.size(), s));
    }

    std::printf("install_archive_size %.1f MiB\n", static_cast<double>(archive.size()) / (1 << 20));
    std::printf("install_mgd %.1f MiB/s\n", installer);
    std::printf("install_curl_pipeline %.1f MiB/s\n", pipeline);
    // Above 1 the installer is the faster: 150 against 200 MiB/s prints 0.750.
    std::printf("install_ratio %.3f\n", installer / pipeline);
    return 0;
}
