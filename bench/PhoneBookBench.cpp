// A phonebook of 100,000 contacts: the codecs in memory, the save and load of whole files (the save
// includes the flush to disk of the atomic write), the cipher alone, and the removal of every contact
// through the pointers a view keeps.
#include "common/Blowfish.h"
#include "phonebook/PhoneBook.h"
#include "phonebook/PhoneBookFile.h"

#include "BenchData.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using namespace quillon;

namespace {

// Sets both the length of the shared list and the numerator of the contacts/s rates, so the two
// stay in step.
constexpr size_t kContacts = 100000;
const std::string kPassword = "una password";

using quillon::bench::randomContact;

// Built on the first call and shared by reference afterwards, so a caller that gives contacts to a
// PhoneBook copies the list first. The fixed seed repeats the same contacts from run to run.
const std::list<Contact>& contacts()
{
    static const std::list<Contact> list = [] {
        std::mt19937 random(7);
        std::list<Contact> l;
        for (size_t i = 0; i < kContacts; ++i) {
            l.push_back(randomContact(random, i));
        }
        return l;
    }();
    return list;
}

// Gives Decode its input, prepared before the timed loop.
std::string encoded(int kind)
{
    std::string out;
    PhoneBookFile::Encode(contacts(), kind, kPassword, out);
    return out;
}

// A folder under the system's temporary folder for the file benchmarks.
struct TempFolder
{
    TempFolder()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "quillon-bench-XXXXXX").string();
        // mkdtemp rewrites the X characters of tmpl in place, so the folder's name is known only
        // once it succeeds.
        if (::mkdtemp(tmpl.data()))
            path = tmpl;
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    std::string path;
};

void Encode(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    size_t bytes = 0;
    for (auto _ : state) {
        // A new string each time, so its growth from empty is part of the measured work.
        std::string out;
        PhoneBookFile::Encode(contacts(), kind, kPassword, out);
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    // The library multiplies this value by the iterations and divides by the time: 10 iterations
    // in 2 seconds show 500,000 contacts/s.
    state.counters["contacts/s"] =
        benchmark::Counter(static_cast<double>(kContacts), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(Encode)->Arg(PhoneBookFile::Plain)->Arg(PhoneBookFile::Protected)->Unit(benchmark::kMillisecond);

void Decode(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const std::string file = encoded(kind);
    for (auto _ : state) {
        // Declared inside the loop, so each decode starts from an empty list and freeing the
        // decoded contacts is timed too.
        std::list<Contact> out;
        if (PhoneBookFile::Decode(file, kind, kPassword, out) != 1)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
    state.counters["contacts/s"] =
        benchmark::Counter(static_cast<double>(kContacts), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(Decode)->Arg(PhoneBookFile::Plain)->Arg(PhoneBookFile::Protected)->Unit(benchmark::kMillisecond);

void SaveFile(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    TempFolder dir;
    PhoneBook book;
    book.AppendContacts(std::list<Contact>(contacts()));
    const std::string path = dir.path + "/Rubrica.qlx";
    // Every iteration saves to the same path, so from the second on a file is already there.
    for (auto _ : state) {
        if (book.Write(path, kind, kPassword) != 1)
            state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * std::filesystem::file_size(path)));
}
BENCHMARK(SaveFile)->Arg(PhoneBookFile::Plain)->Arg(PhoneBookFile::Protected)->Unit(benchmark::kMillisecond);

void LoadFile(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    TempFolder dir;
    const std::string path = dir.path + "/Rubrica.qlx";
    {
        // The scope frees the source book before the timing starts; only its file is needed
        // afterwards.
        PhoneBook source;
        source.AppendContacts(std::list<Contact>(contacts()));
        source.Write(path, kind, kPassword);
    }
    PhoneBook book;
    for (auto _ : state) {
        // One book takes every load, so after the first iteration the call starts with a book that
        // has already been loaded.
        if (book.Load(path, kind, kPassword, false) != 1)
            state.SkipWithError("load failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * std::filesystem::file_size(path)));
}
BENCHMARK(LoadFile)->Arg(PhoneBookFile::Plain)->Arg(PhoneBookFile::Protected)->Unit(benchmark::kMillisecond);

void BlowfishEncrypt(benchmark::State& state)
{
    // 8 << 20 is 8,388,608 bytes, a whole number of Blowfish's 8-byte blocks.
    std::string data(8 << 20, 'x');
    const Blowfish cipher(kPassword);
    for (auto _ : state) {
        // Encrypts in place, so each iteration works on the previous one's output. The key
        // schedule is set up once, outside the loop.
        cipher.encrypt(reinterpret_cast<uint8_t*>(data.data()), data.size());
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BlowfishEncrypt)->Unit(benchmark::kMillisecond);

void RemoveEverySelectedContact(benchmark::State& state)
{
    for (auto _ : state) {
        // Each iteration empties its book, so a full one is built again with the clock stopped.
        state.PauseTiming();
        PhoneBook book;
        book.AppendContacts(std::list<Contact>(contacts()));
        // Removing one contact must leave the pointers to the others valid, since all are
        // collected before the first removal.
        std::vector<const Contact*> rows;
        rows.reserve(kContacts);
        for (const Contact& c : book.Contacts())
            rows.push_back(&c);
        state.ResumeTiming();
        book.SuspendNotifications();
        for (const Contact* row : rows)
            book.RemoveAt(book.FindNode(row));
        book.ResumeNotifications();
        benchmark::DoNotOptimize(book.Count());
    }
}
BENCHMARK(RemoveEverySelectedContact)->Unit(benchmark::kMillisecond);

} // namespace
