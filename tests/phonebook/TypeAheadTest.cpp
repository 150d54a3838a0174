#include "phonebook/TypeAhead.h"

#include <gtest/gtest.h>

using namespace quillon;

namespace {

class TypeAheadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : {"Anna", "Mario", "Roberto", "rosa", "Rudi", "Sara"}) {
            Contact c;
            c.nome = name;
            m_contacts.push_back(c);
        }
        for (const Contact& c : m_contacts)
            m_view.push_back(&c);
    }

    std::vector<Contact> m_contacts;
    std::vector<const Contact*> m_view;
    TypeAhead m_typeAhead;
};

} // namespace

TEST_F(TypeAheadTest, LettersNarrowFromTheSelectionAndWrapAround)
{
    // "r" then "o" with nothing selected: Roberto, the first name starting with "ro".
    TypeAhead::Result r = m_typeAhead.Type('r', m_view, -1);
    EXPECT_EQ(r.position, 2);
    r = m_typeAhead.Type('o', m_view, r.position);
    EXPECT_TRUE(r.handled);
    EXPECT_EQ(r.position, 2);
    EXPECT_FALSE(r.wrapped);
    EXPECT_EQ(m_typeAhead.Prefix(), "ro");

    // "ros" goes on to rosa; a new "r" after a reset goes to the next r after the selection.
    r = m_typeAhead.Type('s', m_view, r.position);
    EXPECT_EQ(r.position, 3);
    m_typeAhead.Reset();
    r = m_typeAhead.Type('r', m_view, 3);
    EXPECT_EQ(r.position, 4);
    m_typeAhead.Reset();
    r = m_typeAhead.Type('r', m_view, 4);
    EXPECT_EQ(r.position, 2);
    EXPECT_TRUE(r.wrapped);
}

TEST_F(TypeAheadTest, FailedPrefixRestartsWithTheLastLetterAndOneLetterResets)
{
    TypeAhead::Result r = m_typeAhead.Type('m', m_view, -1);
    EXPECT_EQ(r.position, 1);
    // "ms" matches nothing: the search starts again with "s" alone.
    r = m_typeAhead.Type('s', m_view, r.position);
    EXPECT_EQ(r.position, 5);
    EXPECT_EQ(m_typeAhead.Prefix(), "s");

    m_typeAhead.Reset();
    r = m_typeAhead.Type('z', m_view, 0);
    EXPECT_TRUE(r.handled);
    EXPECT_EQ(r.position, -1);
    EXPECT_EQ(m_typeAhead.Prefix(), "");
    // "az": "z" alone finds nothing either, so the letters are emptied.
    m_typeAhead.Type('a', m_view, -1);
    r = m_typeAhead.Type('z', m_view, 0);
    EXPECT_EQ(r.position, -1);
    EXPECT_EQ(m_typeAhead.Prefix(), "");
}

TEST_F(TypeAheadTest, OtherCharactersAreNotTakenAndEmptyThePrefix)
{
    m_typeAhead.Type('r', m_view, -1);
    for (char c : {'R', '1', ' ', '\xE0'}) {
        m_typeAhead.Type('r', m_view, -1);
        EXPECT_FALSE(m_typeAhead.Type(c, m_view, 2).handled);
        EXPECT_EQ(m_typeAhead.Prefix(), "");
    }
    EXPECT_EQ(m_typeAhead.Type('a', std::vector<const Contact*>{}, -1).position, -1);
}
