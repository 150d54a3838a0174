// The quick-send strip's recipient list over 100,000 contacts, rebuilt after a phonebook change, beside
// the phonebook list's own rebuild after the same change (the anchor). Run them interleaved:
//   bench_quicksend --benchmark_enable_random_interleaving=true --benchmark_repetitions=10
#include "BenchData.h"

#include "phonebook/PhoneBook.h"
#include "phonebook/PhoneBookTableModel.h"
#include "strip/QuickSendRecipients.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace quillon;

namespace {

constexpr size_t kContacts = 100000;

PhoneBook& phoneBook()
{
    static PhoneBook* book = [] {
        auto* b = new PhoneBook;
        std::mt19937 random(7);
        PhoneBook::ContactList list;
        for (size_t i = 0; i < kContacts; ++i)
            list.push_back(bench::randomContact(random, i));
        b->AppendContacts(std::move(list));
        return b;
    }();
    return *book;
}

// One contact added and taken away again, outside the timing.
template <typename Rebuild> void afterEachChange(benchmark::State& state, Rebuild rebuild)
{
    PhoneBook& book = phoneBook();
    Contact extra;
    extra.nome = "Nuovo";
    for (auto _ : state) {
        state.PauseTiming();
        book.SuspendNotifications();
        book.RemoveAt(book.AddContact(extra));
        book.ResumeNotifications();
        state.ResumeTiming();
        rebuild();
    }
}

void BM_StripRecipientsRebuild(benchmark::State& state)
{
    QuickSendRecipients list;
    afterEachChange(state, [&] { list.Rebuild(phoneBook()); });
    state.counters["rows"] = list.rowCount();
}
BENCHMARK(BM_StripRecipientsRebuild)->Unit(benchmark::kMillisecond);

// The anchor: the phonebook page's list, which rebuilds on the same notification.
void BM_PhoneBookListRebuild(benchmark::State& state)
{
    PhoneBookTableModel model(phoneBook());
    // Rebuilt in the timing only, like the strip's list (the notification comes outside it).
    phoneBook().RemoveObserver(&model);
    afterEachChange(state, [&] { model.OnPhoneBookChanged(); });
    state.counters["rows"] = model.rowCount();
}
BENCHMARK(BM_PhoneBookListRebuild)->Unit(benchmark::kMillisecond);

} // namespace
