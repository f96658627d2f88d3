// Frame sealing against a bare EVP ChaCha20-Poly1305 loop over the same buffers.
// Ends with `name value unit` lines (best repetition) and `name_ratio value` lines
// (sealer / bare EVP).
#include <mg_crypto/channel.hpp>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using mg_crypto::Bytes;

// Plaintext bytes per frame. Main goes through this list twice, to register the benchmarks and to
// look up their results, so both uses stay in step.
constexpr std::size_t sizes[] = {64, 4096, 256 * 1024};
// The length of a Poly1305 tag, which follows the ciphertext in the bare EVP loop's buffer.
constexpr std::size_t tag_size = 16;

// A fixed key, bytes 0 to 31, shared by both benchmarks so that they work under the same
// conditions in every run.
const mg_crypto::Bytes32 key = [] {
    mg_crypto::Bytes32 k{};
    for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<std::uint8_t>(i);
    return k;
}();

Bytes plaintext_of(std::size_t size) {
    Bytes p(size);
    // A repeatable pattern, cut to one byte: index 9 gives 279, stored as 23. As 31 is odd, the
    // values repeat only after 256 bytes.
    for (std::size_t i = 0; i < size; ++i) p[i] = static_cast<std::uint8_t>(i * 31);
    return p;
}

// One iteration is a full round trip, seal then open, with a sealer and an opener that share the
// key and see the same frames in the same order. The buffers live outside the loop and are only
// cleared in it, so that storage can be reused between frames.
void seal_open(benchmark::State& state) {
    const Bytes plaintext = plaintext_of(static_cast<std::size_t>(state.range(0)));
    mg_crypto::FrameSealer sealer(key);
    mg_crypto::FrameOpener opener(key);
    Bytes sealed;
    Bytes opened;
    for (auto _ : state) {
        sealed.clear();
        sealer.seal(plaintext, sealed);
        opened.clear();
        opener.open(sealed, opened);
        benchmark::DoNotOptimize(opened.data());
    }
    // Checks the last frame only, and outside the loop, so that the comparison is not timed.
    if (opened != plaintext) state.SkipWithError("round trip mismatch");
    // Counts the plaintext once per iteration although it is both sealed and opened. The EVP loop
    // counts the same way, which keeps the ratio fair.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plaintext.size()));
}

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// The least a caller of EVP can do per frame: keyed contexts, only the nonce set each time.
void evp_seal_open(benchmark::State& state) {
    const Bytes plaintext = plaintext_of(static_cast<std::size_t>(state.range(0)));
    const int len = static_cast<int>(plaintext.size());
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> enc(EVP_CIPHER_CTX_new());
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> dec(EVP_CIPHER_CTX_new());
    // Sets cipher and key without a nonce. The calls in the loop pass null for both and so keep
    // them, changing the nonce alone.
    EVP_EncryptInit_ex(enc.get(), EVP_chacha20_poly1305(), nullptr, key.data(), nullptr);
    EVP_DecryptInit_ex(dec.get(), EVP_chacha20_poly1305(), nullptr, key.data(), nullptr);
    Bytes sealed(plaintext.size() + tag_size);
    Bytes opened(plaintext.size());
    std::uint64_t counter = 0;
    bool ok = true;
    for (auto _ : state) {
        const auto nonce = mg_crypto::frame_nonce(counter++);
        int out = 0;
        EVP_EncryptInit_ex(enc.get(), nullptr, nullptr, nullptr, nonce.data());
        EVP_EncryptUpdate(enc.get(), sealed.data(), &out, plaintext.data(), len);
        EVP_EncryptFinal_ex(enc.get(), sealed.data() + out, &out);
        // The tag can be read only after the final call. It goes right behind the ciphertext: for
        // 64 bytes of plaintext it fills bytes 64 to 79.
        EVP_CIPHER_CTX_ctrl(enc.get(), EVP_CTRL_AEAD_GET_TAG, tag_size, sealed.data() + len);

        EVP_DecryptInit_ex(dec.get(), nullptr, nullptr, nullptr, nonce.data());
        EVP_DecryptUpdate(dec.get(), opened.data(), &out, sealed.data(), len);
        // The expected tag must be set before the final call below, which compares it and fails on
        // a mismatch. Failures gather in `ok` and are reported after the loop.
        EVP_CIPHER_CTX_ctrl(dec.get(), EVP_CTRL_AEAD_SET_TAG, tag_size, sealed.data() + len);
        ok &= EVP_DecryptFinal_ex(dec.get(), opened.data() + out, &out) == 1;
        benchmark::DoNotOptimize(opened.data());
    }
    if (!ok || opened != plaintext) state.SkipWithError("round trip mismatch");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plaintext.size()));
}

// Shows the aggregates and remembers each benchmark's best repetition. The best of several short
// repetitions is what a loaded machine disturbs least.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    // Splits what the library reports: aggregates go on to the console, while single repetitions
    // only update the best rate, kept by function name and argument. A run without a byte rate is
    // passed over.
    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> aggregates;
        for (const auto& run : runs) {
            if (run.run_type == Run::RT_Aggregate) {
                aggregates.push_back(run);
                continue;
            }
            const auto it = run.counters.find("bytes_per_second");
            if (it == run.counters.end()) continue;
            double& best = best_mib_per_s[run.run_name.function_name][run.run_name.args];
            best = std::max(best, it->second.value / (1024.0 * 1024.0));
        }
        if (!aggregates.empty()) ConsoleReporter::ReportRuns(aggregates);
    }

    std::map<std::string, std::map<std::string, double>> best_mib_per_s;
};

} // namespace

int main(int argc, char** argv) {
    for (const std::size_t size : sizes) {
        for (const auto& [name, fn] :
             {std::pair{"seal_open", &seal_open}, std::pair{"evp_seal_open", &evp_seal_open}}) {
            benchmark::RegisterBenchmark(name, fn)
                ->Arg(static_cast<std::int64_t>(size))
                ->MinTime(0.05)
                ->Repetitions(10);
        }
    }
    // Repetitions of all benchmarks run in shuffled order, so drift on a busy machine hits both
    // sides of each ratio alike. A flag on the command line still overrides this.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    // Placed right after the program name, ahead of the caller's own flags, because the later of
    // two equal flags wins.
    args.insert(args.begin() + 1, interleave);
    int arg_count = static_cast<int>(args.size());
    benchmark::Initialize(&arg_count, args.data());
    // Initialize has removed the flags it knows, so anything left besides the program name is a
    // mistake and ends the run.
    if (benchmark::ReportUnrecognizedArguments(arg_count, args.data())) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n");
    for (const std::size_t size : sizes) {
        const std::string arg = std::to_string(size);
        // The keys are the registered name and the size as text, such as "4096". A benchmark
        // filtered out on the command line has no entry and reads as 0, which is why the ratio is
        // printed only for a bare rate above 0.
        const double ours = reporter.best_mib_per_s["seal_open"][arg];
        const double bare = reporter.best_mib_per_s["evp_seal_open"][arg];
        std::printf("seal_open_%zu %.1f MiB/s\n", size, ours);
        std::printf("evp_seal_open_%zu %.1f MiB/s\n", size, bare);
        if (bare > 0) std::printf("seal_open_%zu_ratio %.3f\n", size, ours / bare);
    }
    return 0;
}
