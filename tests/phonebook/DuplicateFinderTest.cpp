/*
 * Checks how contacts with the same number are grouped and how a group is then thinned out. Find
 * takes a view of pointers into the phone book and returns only numbers held by more than one
 * contact. Resolve removes members from the book according to a choice and one flag for each
 * member, and returns how many it removed. The groups hold pointers to the book's own contacts, so
 * each belongs to the book it was found in.
 */
#include "phonebook/DuplicateFinder.h"

#include "phonebook/PhoneBook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quillon;

namespace {

Contact number(std::string nome, std::string oppref, std::string numero, std::string intpref = "39")
{
    Contact c;
    c.nome = std::move(nome);
    c.oppref = std::move(oppref);
    c.numero = std::move(numero);
    c.intpref = std::move(intpref);
    return c;
}

// The pointers follow the order of the book and refer to its own contacts, which is what lets
// Resolve find them there later.
std::vector<const Contact*> view(const PhoneBook& book)
{
    std::vector<const Contact*> v;
    for (const Contact& c : book.Contacts())
        v.push_back(&c);
    return v;
}

std::vector<std::vector<std::string>> names(const std::vector<DuplicateFinder::Group>& groups)
{
    std::vector<std::vector<std::string>> out;
    for (const auto& g : groups) {
        out.emplace_back();
        for (const Contact* c : g)
            out.back().push_back(c->nome);
    }
    return out;
}

} // namespace

TEST(DuplicateFinderTest, GroupsInNumberOrderLastGroupIncluded)
{
    // Groups come out by number, 333 before 347 before 399, and members in view order, so a3
    // precedes a1. The contact "solo" forms no group. The 399 pair ends the sorted run, where no
    // further number follows to close its group.
    PhoneBook book;
    // Added at the head, so the list runs from the last added to the first.
    for (const Contact& c :
         {number("z1", "399", "9999999"), number("b1", "333", "7654321"), number("a1", "347", "1234567"),
          number("solo", "340", "1"), number("a2", "347", "1234567"), number("b2", "333", "7654321"),
          number("a3", "347", "1234567"), number("z2", "399", "9999999")})
        book.AddContact(c);
    EXPECT_EQ(names(DuplicateFinder::Find(view(book))),
              (std::vector<std::vector<std::string>>{{"b2", "b1"}, {"a3", "a2", "a1"}, {"z2", "z1"}}));
}

TEST(DuplicateFinderTest, SameNumberIgnoresCaseButNotPartBoundaries)
{
    PhoneBook book;
    // Joined together, 34 with 71234 and 347 with 1234 give the same digits, so the parts have to
    // be compared one by one.
    book.AddContact(number("a", "34", "71234", "39"));
    book.AddContact(number("b", "347", "1234", "39")); // same digits, other split: not the same
    book.AddContact(number("c", "ab", "12x", "39"));
    book.AddContact(number("d", "AB", "12X", "39"));
    book.AddContact(number("e", "Ab", "99", "39"));
    EXPECT_EQ(names(DuplicateFinder::Find(view(book))), (std::vector<std::vector<std::string>>{{"d", "c"}}));

    PhoneBook unique;
    unique.AddContact(number("a", "347", "1"));
    unique.AddContact(number("b", "347", "2"));
    EXPECT_TRUE(DuplicateFinder::Find(view(unique)).empty());
    EXPECT_TRUE(DuplicateFinder::Find({}).empty());
}

TEST(DuplicateFinderTest, ChoicesRemoveWhatTheyDrop)
{
    PhoneBook book;
    for (const char* name : {"a", "b", "c", "d", "e", "f", "g"})
        book.AddContact(number(name, "347", "1234567"));
    auto groups = DuplicateFinder::Find(view(book));
    ASSERT_EQ(groups.size(), 1u);
    // Members stand in view order, the last added first, so group[0] is "g" and group[6] is "a".
    DuplicateFinder::Group group = groups[0];
    ASSERT_EQ(group.size(), 7u);

    // KeepAll removes nothing, even though all flags are set.
    EXPECT_EQ(DuplicateFinder::Resolve(book, group, DuplicateFinder::KeepAll, {1, 1, 1, 1, 1, 1, 1}), 0);
    EXPECT_EQ(book.Count(), 7u);
    EXPECT_EQ(DuplicateFinder::Resolve(book, {group[0], group[1]}, DuplicateFinder::RemoveSelected, {0, 1}),
              1);
    EXPECT_EQ(book.Count(), 6u);
    EXPECT_EQ(book.FindNode(group[1]), book.End());
    // The flag protects group[3], and the two others are removed, which leaves four contacts.
    EXPECT_EQ(DuplicateFinder::Resolve(book, {group[2], group[3], group[4]}, DuplicateFinder::KeepSelected,
                                       {0, 1, 0}),
              2);
    EXPECT_NE(book.FindNode(group[3]), book.End());
    // Keeping the selected ones with nothing selected removes the whole group; members already gone
    // are skipped.
    EXPECT_EQ(
        DuplicateFinder::Resolve(book, {group[1], group[5], group[6]}, DuplicateFinder::KeepSelected, {}), 2);
    // Only group[0], left unflagged under RemoveSelected, and group[3] remain.
    EXPECT_EQ(book.Count(), 2u);
}
