// The phonebook list over 100,000 contacts: the rebuild that follows a change (every contact re-sorted),
// a column click that sorts by another column, and the search for duplicate numbers.
#include "phonebook/DuplicateFinder.h"
#include "phonebook/PhoneBook.h"
#include "phonebook/PhoneBookTableModel.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>

using namespace quillon;

namespace {

constexpr size_t kContacts = 100000;

std::string word(std::mt19937& random, size_t minLength, size_t maxLength)
{
    std::string w(minLength + random() % (maxLength - minLength + 1), 'a');
    for (char& c : w)
        c = static_cast<char>('a' + random() % 26);
    w[0] = static_cast<char>(w[0] - 32);
    return w;
}

// Names drawn from small pools, as in a real phonebook, so that the chains reach their later keys; about
// one number in twenty is repeated.
PhoneBook& phoneBook()
{
    static PhoneBook* book = [] {
        auto* b = new PhoneBook;
        std::mt19937 random(11);
        std::vector<std::string> names, surnames;
        for (int i = 0; i < 400; ++i)
            names.push_back(word(random, 3, 9));
        for (int i = 0; i < 3000; ++i)
            surnames.push_back(word(random, 4, 12));
        PhoneBook::ContactList list;
        for (size_t i = 0; i < kContacts; ++i) {
            Contact c;
            c.nome = names[random() % names.size()];
            c.cognome = surnames[random() % surnames.size()];
            c.descrizione = i % 3 ? std::string() : word(random, 4, 12);
            c.oppref = std::to_string(320 + random() % 70);
            c.numero = std::to_string(1000000 + random() % 9000000);
            if (i % 20 == 0 && !list.empty()) {
                c.oppref = list.back().oppref;
                c.numero = list.back().numero;
            }
            if (i % 2 == 0) {
                c.email = c.nome;
                c.email += '@';
                c.email += word(random, 5, 10);
                c.email += ".it";
            }
            if (i % 4 == 0)
                c.dataNascita = OleDate::fromParts(1950 + static_cast<int>(random() % 60), 1 + random() % 12,
                                                   1 + random() % 28);
            list.push_back(std::move(c));
        }
        b->AppendContacts(std::move(list));
        return b;
    }();
    return *book;
}

// A change to the phonebook: the notification rebuilds and re-sorts every row (sorted by "Nome").
void BM_RebuildAfterChange(benchmark::State& state)
{
    PhoneBook& book = phoneBook();
    PhoneBookTableModel model(book);
    Contact extra;
    extra.nome = "Nuovo";
    for (auto _ : state) {
        PhoneBook::Node node = book.AddContact(extra);
        state.PauseTiming();
        book.SuspendNotifications();
        book.RemoveAt(node);
        book.ResumeNotifications();
        state.ResumeTiming();
    }
    state.counters["rows"] = model.rowCount();
}
BENCHMARK(BM_RebuildAfterChange)->Unit(benchmark::kMillisecond);

// A click on another column header: the rows sort by that column.
void BM_ColumnClick(benchmark::State& state)
{
    PhoneBookTableModel model(phoneBook());
    const int column = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        model.SetSort(column == 6 ? 5 : 6, true);
        state.ResumeTiming();
        model.ColumnClicked(column);
    }
}
BENCHMARK(BM_ColumnClick)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);

// A second click on the sort column: the rows show the other order, nothing is sorted.
void BM_ColumnFlip(benchmark::State& state)
{
    PhoneBookTableModel model(phoneBook());
    for (auto _ : state)
        model.ColumnClicked(1);
}
BENCHMARK(BM_ColumnFlip)->Unit(benchmark::kMicrosecond);

// The duplicate groups of the list's rows, before any dialog is shown.
void BM_DuplicateSearch(benchmark::State& state)
{
    PhoneBookTableModel model(phoneBook());
    size_t groups = 0;
    for (auto _ : state) {
        groups = DuplicateFinder::Find(model.View()).size();
        benchmark::DoNotOptimize(groups);
    }
    state.counters["groups"] = static_cast<double>(groups);
}
BENCHMARK(BM_DuplicateSearch)->Unit(benchmark::kMillisecond);

} // namespace
