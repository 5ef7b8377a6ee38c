// Time edidview needs per EDID over the shared corpus (../shared/edid-corpus, beside the
// clone), or over the EDIDs of examples/ where that corpus is not there: in one process (read,
// load, draw the main screen), and as a whole process per file (the built tool, started once
// per EDID).
#include <benchmark/benchmark.h>

#include "bench_short.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "builds/builds.h"
#include "edidview/edidview.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> corpus() {
    std::vector<std::string> files;
    fs::path dir = fs::path(STATION_SOURCE_DIR) / ".." / "shared" / "edid-corpus";
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().extension() == ".bin") files.push_back(e.path().string());
    if (files.empty()) {
        // The project's own EDIDs: the example data files (EDID 1.x, the ones stamper loads).
        for (const auto& e : fs::directory_iterator(fs::path(STATION_SOURCE_DIR) / "examples", ec)) {
            const std::string name = e.path().filename().string();
            if (e.path().extension() == ".hex" && name.rfind("edid2_", 0) != 0) files.push_back(e.path().string());
        }
    }
    return files;
}

void BM_EdidviewInProcess(benchmark::State& state) {
    std::vector<std::string> files = corpus();
    if (files.empty()) {
        bench_short::fail(state, "no EDIDs (neither the corpus nor examples/)");
        return;
    }
    station::edidview::Viewer v(station::kStamperBuild);
    size_t i = 0;
    for (auto _ : state) {
        station::edidview::Input in;
        std::string why;
        const std::string& f = files[i++ % files.size()];
        if (!station::edidview::read_input(f, in, why) || !v.load(f, in, why)) bench_short::fail(state, why.c_str());
        benchmark::DoNotOptimize(v.main_screen(1));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_EdidviewInProcess)->MinTime(bench_short::min_time())->Unit(benchmark::kMicrosecond);

// The tool next to this benchmark in the build tree, or EDIDVIEW.
void BM_EdidviewWholeProcess(benchmark::State& state) {
    std::vector<std::string> files = corpus();
    std::string tool = (fs::read_symlink("/proc/self/exe").parent_path() / "edidview").string();
    if (const char* t = std::getenv("EDIDVIEW")) tool = t;
    if (files.empty() || !fs::exists(tool)) {
        bench_short::fail(state, "no EDIDs or no edidview (set EDIDVIEW to the built tool)");
        return;
    }
    size_t i = 0;
    for (auto _ : state) {
        std::string cmd = "'" + tool + "' '" + files[i++ % files.size()] + "' > /dev/null";
        if (std::system(cmd.c_str()) != 0) bench_short::fail(state, "edidview failed");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_EdidviewWholeProcess)->MinTime(bench_short::min_time())->Unit(benchmark::kMillisecond);

}  // namespace

STATION_BENCHMARK_MAIN()
