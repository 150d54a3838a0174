/*
 * Checks which contacts a search matches and how the result changes the selected rows of a list.
 * The first tests call Matches on single contacts, with text conditions that ignore case and date
 * conditions that look at the day alone. The fixture tests call Apply on a view of five contacts,
 * where the search mode decides how matches combine with the flags already set. Apply changes the
 * flags in place and returns the row to focus, or -1 when nothing matches.
 */
#include "phonebook/ContactSearch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quillon;

namespace {

// Without a birth date the contact keeps a default OleDate, which the date conditions read as 30
// December 1899.
Contact person(std::string nome, std::string cognome, OleDate born = OleDate{})
{
    Contact c;
    c.nome = std::move(nome);
    c.cognome = std::move(cognome);
    c.dataNascita = born;
    return c;
}

// Leaves the date at its default; a search on the birth date has to set it afterwards.
ContactSearch search(int field, int condition, std::string text, int mode = ContactSearch::IgnoreSelection)
{
    ContactSearch s;
    s.field = field;
    s.condition = condition;
    s.text = std::move(text);
    s.mode = mode;
    return s;
}

} // namespace

TEST(ContactSearchTest, TextConditionsIgnoreCase)
{
    const Contact c = person("Mario", "Rossi");
    struct Case
    {
        int condition;
        const char* text;
        bool expected;
    };
    // The contact's field stands on the left of the comparison: Greater with "mari" asks whether
    // "Mario" comes after it, which holds because a longer text follows its own beginning.
    const Case cases[] = {
        {ContactSearch::Equal, "MARIO", true},           {ContactSearch::Equal, "Mari", false},
        {ContactSearch::Greater, "mari", true},          {ContactSearch::Greater, "MARIO", false},
        {ContactSearch::GreaterOrEqual, "mario", true},  {ContactSearch::Less, "MARIOS", true},
        {ContactSearch::Less, "mario", false},           {ContactSearch::LessOrEqual, "MARIO", true},
        {ContactSearch::Different, "MARIO", false},      {ContactSearch::Different, "Marco", true},
        {ContactSearch::Contains, "ARI", true},          {ContactSearch::Contains, "ira", false},
        {ContactSearch::BeginsWith, "ma", true},         {ContactSearch::BeginsWith, "ar", false},
        {ContactSearch::BeginsWith, "Mariolino", false}, {ContactSearch::Contains, "", true},
    };
    for (const Case& k : cases)
        EXPECT_EQ(search(ContactSearch::Nome, k.condition, k.text).Matches(c), k.expected)
            << k.condition << " " << k.text;
    EXPECT_TRUE(search(ContactSearch::Cognome, ContactSearch::Equal, "rossi").Matches(c));
    // The contact has no description, so a match here would mean that the surname had been read
    // instead.
    EXPECT_FALSE(search(ContactSearch::Descrizione, ContactSearch::Equal, "rossi").Matches(c));
    // No field, no condition, or a condition the field does not have: nothing matches.
    EXPECT_FALSE(search(ContactSearch::NoField, ContactSearch::Equal, "Mario").Matches(c));
    EXPECT_FALSE(search(ContactSearch::Nome, ContactSearch::NoCondition, "Mario").Matches(c));
    EXPECT_FALSE(search(ContactSearch::Nome, 8, "Mario").Matches(c));
}

TEST(ContactSearchTest, DatesCompareByDayAndEmptyDatesAreDecember1899)
{
    // Only nine and a half hours before the moment searched for below, but on the previous day, so
    // it counts as earlier.
    const Contact before = person("a", "", OleDate::fromParts(1969, 12, 31, 23, 30));
    const Contact epoch = person("b", "", OleDate::fromParts(1970, 1, 1, 15));
    const Contact after = person("c", "", OleDate::fromParts(1985, 6, 2));
    const Contact none = person("d", "");
    const Contact ancient = person("e", "", OleDate::fromParts(1850, 5, 5, 12));

    // Birth dates are compared with the date member, so the text stays empty.
    ContactSearch s = search(ContactSearch::DataNascita, ContactSearch::Less, "");
    s.date = OleDate::fromParts(1970, 1, 1, 9, 0);
    EXPECT_TRUE(s.Matches(before));
    EXPECT_FALSE(s.Matches(epoch));
    EXPECT_FALSE(s.Matches(after));
    EXPECT_TRUE(s.Matches(none));
    EXPECT_TRUE(s.Matches(ancient));

    s.condition = ContactSearch::Equal; // the time of day plays no part
    EXPECT_TRUE(s.Matches(epoch));
    s.condition = ContactSearch::GreaterOrEqual;
    EXPECT_TRUE(s.Matches(epoch));
    EXPECT_TRUE(s.Matches(after));
    EXPECT_FALSE(s.Matches(none));
    s.condition = ContactSearch::Different; // not a date condition
    EXPECT_FALSE(s.Matches(after));

    // A missing birth date counts as day 0, so a search for 30 December 1899 finds it.
    s.condition = ContactSearch::Equal;
    s.date = OleDate::fromParts(1899, 12, 30);
    EXPECT_TRUE(s.Matches(none));
    // Dates before day 0 store noon as half a day further below zero than midnight. Rounding down
    // would turn noon on 5 May 1850 into 4 May, so the time has to be dropped towards zero.
    s.date = OleDate::fromParts(1850, 5, 5);
    EXPECT_TRUE(s.Matches(ancient));
}

class ContactSearchApplyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // All contacts are added before any pointer is taken, because a growing vector moves its
        // elements and would leave the pointers in m_view dangling.
        for (const char* name : {"Anna", "Manuela", "Marco", "Mario", "Sara"})
            m_contacts.push_back(person(name, ""));
        for (const Contact& c : m_contacts)
            m_view.push_back(&c);
    }

    std::vector<Contact> m_contacts;
    // Points into m_contacts in ascending name order. The second argument of Apply tells whether
    // the rows show this order or the reverse.
    std::vector<const Contact*> m_view;
};

TEST_F(ContactSearchApplyTest, FourModes)
{
    const ContactSearch beginsMa = search(ContactSearch::Nome, ContactSearch::BeginsWith, "ma");
    // Contains would accept "rio" anywhere in a name; of the five names only Mario has it.
    const ContactSearch endsIo = search(ContactSearch::Nome, ContactSearch::Contains, "rio");
    struct Case
    {
        int mode;
        const ContactSearch* what;
        // One flag for each row, in the order Anna, Manuela, Marco, Mario, Sara.
        std::vector<char> before;
        // In the WithinSelection case Marco matches but was not selected and stays off, while Anna
        // and Sara were selected but do not match and are dropped.
        std::vector<char> after;
    };
    const Case cases[] = {
        // Mario, Manuela and Marco, nothing else.
        {ContactSearch::IgnoreSelection, &beginsMa, {1, 0, 0, 0, 1}, {0, 1, 1, 1, 0}},
        // Rows already selected stay.
        {ContactSearch::AddToSelection, &endsIo, {1, 0, 0, 0, 1}, {1, 0, 0, 1, 1}},
        // Only selected rows that match remain selected.
        {ContactSearch::WithinSelection, &beginsMa, {1, 1, 0, 1, 1}, {0, 1, 0, 1, 0}},
        // Only selected rows that match lose their selection.
        {ContactSearch::RemoveFromSelection, &beginsMa, {1, 1, 0, 1, 0}, {1, 0, 0, 0, 0}},
    };
    for (const Case& k : cases) {
        ContactSearch s = *k.what;
        s.mode = k.mode;
        // Apply overwrites the flags, so it gets a copy and the table stays unchanged.
        std::vector<char> selected = k.before;
        s.Apply(m_view, true, selected);
        EXPECT_EQ(selected, k.after) << "mode " << k.mode;
    }
}

TEST_F(ContactSearchApplyTest, DescendingRowsAreReversedAndFocusIsTheLastMatch)
{
    // The last match in view order is Mario at index 3. With five rows shown backwards he stands
    // in row 5 - 1 - 3 = 1, the value Apply has to return.
    ContactSearch s = search(ContactSearch::Nome, ContactSearch::BeginsWith, "MA");
    std::vector<char> selected(5, 0);
    // Descending: rows show Sara, Mario, Marco, Manuela, Anna.
    EXPECT_EQ(s.Apply(m_view, false, selected), 1);
    EXPECT_EQ(selected, (std::vector<char>{0, 1, 1, 1, 0}));
    // The default mode ignores the old selection, so a search without a match also clears the
    // flags set by the previous call.
    s.text = "zz";
    EXPECT_EQ(s.Apply(m_view, false, selected), -1);
    EXPECT_EQ(selected, (std::vector<char>(5, 0)));
}
