// Queue and archive store: load and save of a large queue and archive, and the command that queues one
// message to 1,000 recipients while the archive is large.
#include "common/MessageBox.h"
#include "queue/SmsQueue.h"

#include "BenchData.h"

#include <benchmark/benchmark.h>

#include <chrono>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>

using namespace quillon;
using List = SmsQueue::List;

namespace {

// Any box would be a fault here; answer without a console line.
class SilentBox : public MessageBox
{
public:
    Answer show(const std::string&, const std::string&, Icon, Buttons) override { return Answer::Ok; }
};

using quillon::bench::Folder;
using quillon::bench::typicalSms;

// Writes a store with the given list sizes into folder.
void makeFiles(const std::string& folder, int queueCount, int archiveCount)
{
    SmsQueue q(folder);
    for (int i = 0; i < archiveCount; ++i)
        q.MoveToArchive(q.Add(typicalSms(i)), 1700000000 + i);
    for (int i = 0; i < queueCount; ++i)
        q.Add(typicalSms(i));
    if (!q.Save())
        throw std::runtime_error("save failed");
}

size_t fileSize(const std::string& path)
{
    return static_cast<size_t>(std::filesystem::file_size(path));
}

void loadBench(benchmark::State& state, int queueCount, int archiveCount, List list)
{
    SilentBox box;
    MessageBox* previous = MessageBox::install(&box);
    Folder folder;
    makeFiles(folder.path(), queueCount, archiveCount);
    SmsQueue probe(folder.path());
    const size_t bytes = fileSize(probe.FilePath(list));
    for (auto _ : state) {
        auto q = std::make_unique<SmsQueue>(folder.path());
        q->Load();
        benchmark::DoNotOptimize(q->Count(list));
        state.PauseTiming(); // freeing the lists belongs to the end of the run, not to loading
        q.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["records"] = list == List::Queue ? queueCount : archiveCount;
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
    MessageBox::install(previous);
}

enum class SaveMode { Save, NoFlush };

// A folder in memory (tmpfs): there the flush to disk at the end of a save costs nothing.
const char* kMemoryFolder = "/dev/shm";

// One list changed and saved: the whole Save (temporary file, flush to disk, rename), or the whole Save
// in a folder in memory, where the final flush costs nothing.
void saveBench(benchmark::State& state, int queueCount, int archiveCount, List list, SaveMode mode)
{
    if (mode == SaveMode::NoFlush && !std::filesystem::is_directory(kMemoryFolder)) {
        state.SkipWithError("no folder in memory");
        return;
    }
    SilentBox box;
    MessageBox* previous = MessageBox::install(&box);
    Folder folder(mode == SaveMode::NoFlush ? kMemoryFolder : nullptr);
    makeFiles(folder.path(), queueCount, archiveCount);
    SmsQueue q(folder.path());
    q.Load();
    const SmsQueue::Position first = q.Positions(list).front();
    size_t bytes = 0;
    for (auto _ : state) {
        q.SetState(list, first,
                   list == List::Queue ? SmsRecord::Waiting : SmsRecord::Sent); // marks it changed
        if (!q.Save())
            state.SkipWithError("save failed");
        bytes = fileSize(q.FilePath(list));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
    MessageBox::install(previous);
}

void BM_LoadQueue70k(benchmark::State& s)
{
    loadBench(s, 70000, 0, List::Queue);
}
void BM_LoadArchive200k(benchmark::State& s)
{
    loadBench(s, 0, 200000, List::Archive);
}
// A long-time user's archive loaded by a process that has never held it: each round starts this
// program afresh with QUILLON_BENCH_COLD_LOAD naming the folder; before anything else runs, that process
// loads the archive once, prints the seconds it took and ends.
const bool coldLoadChild = [] {
    const char* folder = std::getenv("QUILLON_BENCH_COLD_LOAD");
    if (!folder)
        return false;
    const auto start = std::chrono::steady_clock::now();
    SmsQueue q(folder);
    q.Load();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.9f %zu\n", seconds, q.Count(List::Archive));
    std::fflush(stdout);
    ::_exit(0);
}();

void BM_ColdLoadArchive100k(benchmark::State& state)
{
    Folder folder;
    makeFiles(folder.path(), 0, 100000);
    const auto bytes = std::filesystem::file_size(folder.path() + "/" + SmsQueue::kArchiveFile);
    const std::string command =
        "QUILLON_BENCH_COLD_LOAD='" + folder.path() + "' /proc/" + std::to_string(::getpid()) + "/exe";
    for (auto _ : state) {
        double seconds = -1;
        size_t count = 0;
        if (std::FILE* child = ::popen(command.c_str(), "r")) {
            if (std::fscanf(child, "%lf %zu", &seconds, &count) != 2)
                seconds = -1;
            ::pclose(child);
        }
        if (seconds <= 0 || count != 100000) {
            state.SkipWithError("the child did not load the archive");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_ColdLoadArchive100k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

void BM_SaveQueue70k(benchmark::State& s)
{
    saveBench(s, 70000, 0, List::Queue, SaveMode::Save);
}
void BM_SaveArchive200k(benchmark::State& s)
{
    saveBench(s, 0, 200000, List::Archive, SaveMode::Save);
}
void BM_SaveNoFlushQueue70k(benchmark::State& s)
{
    saveBench(s, 70000, 0, List::Queue, SaveMode::NoFlush);
}
void BM_SaveNoFlushArchive200k(benchmark::State& s)
{
    saveBench(s, 0, 200000, List::Archive, SaveMode::NoFlush);
}

// The compose page queues one message to 1,000 recipients and saves once; the archive holds 100,000
// records and must not be rewritten.
void BM_Queue1000RecipientsWith100kArchive(benchmark::State& state)
{
    SilentBox box;
    MessageBox* previous = MessageBox::install(&box);
    Folder folder;
    makeFiles(folder.path(), 0, 100000);
    SmsQueue q(folder.path());
    q.Load();
    const auto archiveFile = std::filesystem::path(q.FilePath(List::Archive));
    const auto archiveTime = std::filesystem::last_write_time(archiveFile);
    SmsRecord tmpl = typicalSms(0);
    tmpl.time = 0;
    tmpl.dueTime = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            tmpl.recipient.numero = std::to_string(2000000 + i);
            q.Add(tmpl);
        }
        if (!q.Save())
            state.SkipWithError("save failed");
        state.PauseTiming();
        q.RemoveIf(List::Queue, [](SmsQueue::Position, const SmsRecord&) { return true; });
        q.Save();
        state.ResumeTiming();
    }
    // The archive did not change: its file must not have been written again.
    state.counters["archive_rewritten"] = std::filesystem::last_write_time(archiveFile) != archiveTime;
    MessageBox::install(previous);
}

} // namespace

BENCHMARK(BM_LoadQueue70k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadArchive200k)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_SaveQueue70k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveArchive200k)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_SaveNoFlushQueue70k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveNoFlushArchive200k)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_Queue1000RecipientsWith100kArchive)->Unit(benchmark::kMillisecond)->UseRealTime();
