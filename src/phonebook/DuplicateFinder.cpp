/*
 * Finds contacts whose three number parts are equal once letter case is folded, and carries out
 * the user's choice on one such group. Find passes over the contacts once, chaining those with
 * equal keys by index, and sorts only the chains that have a second member. Resolve looks each
 * member up by address in the phonebook before removing it.
 */
#include "phonebook/DuplicateFinder.h"

#include "phonebook/ContactSort.h"
#include "phonebook/PhoneBook.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace quillon {

namespace {

// The three parts folded to lower case, each led by its length so that parts cannot run together.
void numberKey(const Contact& c, std::string& key)
{
    key.clear();
    for (const std::string* part : {&c.intpref, &c.oppref, &c.numero}) {
        // Without the lengths, parts "39" and "1" would give the same key as "3" and "91".
        const uint32_t size = static_cast<uint32_t>(part->size());
        key.append(reinterpret_cast<const char*>(&size), sizeof size);
        for (char ch : *part)
            key.push_back(static_cast<char>(ContactSort::FoldCase(static_cast<unsigned char>(ch))));
    }
}

bool numberLess(const Contact* a, const Contact* b)
{
    return ContactSort::Compare(*a, *b, 4) < 0;
}

} // namespace

std::vector<DuplicateFinder::Group> DuplicateFinder::Find(const std::vector<const Contact*>& contacts)
{
    // First member's index per number, then a link from each contact to the next one with its number.
    constexpr uint32_t kNone = UINT32_MAX;
    std::unordered_map<std::string, uint32_t> first;
    first.reserve(contacts.size());
    std::vector<uint32_t> next(contacts.size(), kNone);
    std::vector<uint32_t> last(contacts.size(), kNone);
    std::vector<uint32_t> heads;
    std::string key;
    for (uint32_t i = 0; i < contacts.size(); ++i) {
        numberKey(*contacts[i], key);
        // Leaves the map alone when the key is already there, so the entry keeps the index of the
        // first contact with that number.
        auto [it, inserted] = first.try_emplace(key, i);
        if (inserted) {
            last[i] = i;
            continue;
        }
        const uint32_t head = it->second;
        // True only when the second member turns up, so each head is listed once however long its
        // chain grows.
        if (next[head] == kNone && last[head] == head)
            heads.push_back(head);
        // `last` is kept up to date at the head's index only. With equal numbers at 0, 2 and 5:
        // next[0] = 2, next[2] = 5, last[0] = 5.
        next[last[head]] = i;
        last[head] = i;
    }

    std::vector<Group> groups;
    groups.reserve(heads.size());
    for (uint32_t head : heads) {
        Group group;
        for (uint32_t i = head; i != kNone; i = next[i])
            group.push_back(contacts[i]);
        std::stable_sort(group.begin(), group.end(), numberLess);
        groups.push_back(std::move(group));
    }
    // front() is valid here, as every group has at least two members.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const Group& a, const Group& b) { return numberLess(a.front(), b.front()); });
    return groups;
}

int DuplicateFinder::Resolve(PhoneBook& phoneBook, const Group& group, Choice choice,
                             const std::vector<char>& selected)
{
    if (choice == KeepAll)
        return 0;
    int removed = 0;
    for (size_t i = 0; i < group.size(); ++i) {
        // A member without a flag counts as not selected: RemoveSelected spares it, KeepSelected
        // removes it.
        const bool isSelected = i < selected.size() && selected[i];
        if (isSelected != (choice == RemoveSelected))
            continue;
        // A member no longer in the phonebook is passed over and not counted.
        PhoneBook::Node node = phoneBook.FindNode(group[i]);
        if (node == phoneBook.End())
            continue;
        phoneBook.RemoveAt(node);
        ++removed;
    }
    return removed;
}

} // namespace quillon
