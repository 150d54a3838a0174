#pragma once

#include "BenchData.h"

#include "phonebook/PhoneBook.h"

#include <benchmark/benchmark.h>

#include <random>

namespace quillon::bench {

inline constexpr size_t kContacts = 100000;

// A long-time user's phonebook, made once per run.
inline PhoneBook& phoneBook()
{
    static PhoneBook* book = [] {
        auto* b = new PhoneBook;
        std::mt19937 random(7);
        PhoneBook::ContactList list;
        for (size_t i = 0; i < kContacts; ++i)
            list.push_back(randomContact(random, i));
        b->AppendContacts(std::move(list));
        return b;
    }();
    return *book;
}

// One contact added and taken away again, outside the timing, before each rebuild.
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

} // namespace quillon::bench
