// The quick-send strip's recipient list over 100,000 contacts, rebuilt after a phonebook change, beside
// the phonebook list's own rebuild after the same change (the anchor). Run them interleaved:
//   bench_quicksend --benchmark_enable_random_interleaving=true --benchmark_repetitions=10
#include "BenchData.h"
#include "QuickSendBenchData.h"

#include "phonebook/PhoneBook.h"
#include "phonebook/PhoneBookTableModel.h"
#include "strip/QuickSendRecipients.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace quillon;

namespace {

using bench::afterEachChange;
using bench::kContacts;
using bench::phoneBook;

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
