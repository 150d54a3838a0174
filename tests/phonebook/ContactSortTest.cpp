/*
 * Checks the order of contacts for each sortable column and the text comparisons beneath it.
 * Compare defines the order as a chain of keys, and Sort arranges a view of pointers by it; the
 * random test sorts awkward contacts by every column and requires neighbours to agree with
 * Compare. Names and surnames follow Italian collation through NameOrder, which is checked against
 * QCollator, while the number columns compare their texts exactly. Accented letters are written as
 * single Latin-1 bytes throughout.
 */
#include "phonebook/ContactSort.h"
#include "phonebook/NameOrder.h"

#include <QCollator>
#include <QLocale>
#include <QString>

#include <gtest/gtest.h>

#include <random>

#include <string>
#include <vector>

using namespace quillon;

namespace {

// The operator prefix and the international prefix come after the number here, although column 4
// compares them before it.
Contact contact(std::string nome, std::string cognome, std::string descrizione = {}, std::string numero = {},
                std::string oppref = {}, std::string intpref = "39")
{
    Contact c;
    c.nome = std::move(nome);
    c.cognome = std::move(cognome);
    c.descrizione = std::move(descrizione);
    c.numero = std::move(numero);
    c.oppref = std::move(oppref);
    c.intpref = std::move(intpref);
    return c;
}

std::vector<std::string> names(const std::vector<const Contact*>& view)
{
    std::vector<std::string> out;
    for (const Contact* c : view)
        out.push_back(c->nome + " " + c->cognome);
    return out;
}

// The result points into the vector passed in, which must outlive it and must not be resized while
// the view is in use.
std::vector<const Contact*> sorted(const std::vector<Contact>& contacts, int column)
{
    std::vector<const Contact*> view;
    for (const Contact& c : contacts)
        view.push_back(&c);
    ContactSort::Sort(view, column);
    return view;
}

} // namespace

TEST(ContactSortTest, NameAndSurnameChainsIgnoreCase)
{
    const std::vector<Contact> contacts = {contact("mario", "Verdi"), contact("Anna", "rossi"),
                                           contact("Mario", "bianchi"), contact("anna", "Bianchi")};
    // Column 1 compares the name first. The two spellings of Anna are equal without case, so the
    // surname decides and Bianchi comes before rossi.
    EXPECT_EQ(names(sorted(contacts, 1)),
              (std::vector<std::string>{"anna Bianchi", "Anna rossi", "Mario bianchi", "mario Verdi"}));
    // Column 2 turns the keys round: both Bianchi come first, and among them anna comes before
    // Mario.
    EXPECT_EQ(names(sorted(contacts, 2)),
              (std::vector<std::string>{"anna Bianchi", "Mario bianchi", "Anna rossi", "mario Verdi"}));
}

TEST(ContactSortTest, AccentedCapitalsFoldAndSortAfterAscii)
{
    // É (0xC9) folds to é (0xE9); both come after every ASCII letter.
    EXPECT_EQ(ContactSort::CompareNoCase("\xC9lia", "\xE9LIA"), 0);
    EXPECT_GT(ContactSort::CompareNoCase("\xE9lia", "zoe"), 0);
    // 0xE9 is negative where char is signed, so this holds only if the bytes are compared as
    // unsigned values.
    EXPECT_GT(ContactSort::CompareExact("\xE9", "z"), 0);
    EXPECT_LT(ContactSort::CompareExact("Z", "a"), 0);
}

TEST(ContactSortTest, EachColumnFallsBackOnItsChain)
{
    // The two contacts differ only in the name, so any result other than 0 must come from the end
    // of a chain.
    Contact a = contact("Bruno", "Rossi", "casa", "1234567", "347");
    Contact b = contact("Anna", "Rossi", "casa", "1234567", "347");
    // Equal first keys: columns 0, 3, 7 and 8 fall back on surname then name, so Anna comes first.
    for (int column : {0, 2, 3, 7, 8})
        EXPECT_GT(ContactSort::Compare(a, b, column), 0) << "column " << column;
    // The number columns never look at the names.
    for (int column : {4, 5, 6})
        EXPECT_EQ(ContactSort::Compare(a, b, column), 0) << "column " << column;

    b.ordine = 0;
    EXPECT_GT(ContactSort::Compare(a, b, 0), 0);
    // By name Anna would come first. The opposite result shows that the e-mail is compared before
    // the names.
    b.email = "zz@x.it";
    EXPECT_LT(ContactSort::Compare(a, b, 7), 0); // empty e-mail first

    // Column 4 reads international prefix, then operator prefix, then number, exactly.
    Contact c = contact("x", "", "", "0000001", "999", "1");
    EXPECT_LT(ContactSort::Compare(c, a, 4), 0);
    EXPECT_GT(ContactSort::Compare(c, a, 5), 0);
    EXPECT_LT(ContactSort::Compare(c, a, 6), 0);
    // Numbers keep letter case: "A" is 0x41 and "a" is 0x61, so the capital comes first instead of
    // comparing equal.
    Contact upper = contact("x", "", "", "12A"), lower = contact("x", "", "", "12a");
    EXPECT_LT(ContactSort::Compare(upper, lower, 6), 0);
}

TEST(ContactSortTest, BirthDatesInTimeOrderEmptyAsTheEpochDay)
{
    Contact old = contact("a", "1"), evening = contact("b", "2"), morning = contact("c", "3"),
            none = contact("d", "4"), recent = contact("e", "5");
    old.dataNascita = OleDate::fromParts(1850, 3, 1);
    // 06:00 is stored as -1.25 and 18:00 on the same day as -1.75. Sorting by the raw values would
    // put the evening before the morning, so the order has to follow the time they stand for.
    morning.dataNascita = OleDate::fromParts(1899, 12, 29, 6);
    evening.dataNascita = OleDate::fromParts(1899, 12, 29, 18);
    recent.dataNascita = OleDate::fromParts(1970, 1, 1);
    const std::vector<Contact> contacts = {recent, none, evening, old, morning};
    EXPECT_EQ(names(sorted(contacts, 8)), (std::vector<std::string>{"a 1", "c 3", "b 2", "d 4", "e 5"}));
}

TEST(ContactSortTest, SortAgreesWithTheChainOnAwkwardTexts)
{
    // Long shared beginnings, case and accent differences, zero bytes and long prefixes all have to end
    // up in the order of the comparison chain.
    std::mt19937 random(3);
    // Three of the pieces share their first eight letters when case is ignored, so a key made from
    // eight characters cannot decide between them. The explicit length of 3 keeps the zero byte,
    // at which a plain C string would end.
    const std::string pieces[] = {
        "",     "a",     "A", "ab", "abcdefgh", "ABCDEFGHi", "abcdefghj", std::string("ab\0", 3),
        "\xC9", "\xE9z", "3", "39", "390",      "3900",      "347"};
    auto pick = [&] { return pieces[random() % std::size(pieces)]; };
    std::vector<Contact> contacts;
    for (int i = 0; i < 400; ++i) {
        Contact c;
        c.nome = pick();
        c.cognome = pick();
        c.descrizione = pick();
        c.intpref = pick();
        c.oppref = pick();
        c.numero = pick();
        c.email = pick();
        // Gives 0, 1 or 300; the last does not fit in one byte, so a sort key that kept only the
        // low byte would put it in the wrong place.
        c.ordine = random() % 3 == 0 ? 300 : random() % 2;
        const int day = static_cast<int>(random() % 5);
        // The dates fall on 28 and 29 December 1899 at different hours, where the stored fraction
        // runs against time, and are mixed with empty ones.
        c.dataNascita = day == 0 ? OleDate{} : OleDate::fromParts(1899, 12, 28 + day % 2, day * 5);
        contacts.push_back(c);
    }
    for (int column = 0; column < ContactSort::kColumns; ++column) {
        const std::vector<const Contact*> view = sorted(contacts, column);
        // Only neighbours are compared, and ties are accepted, as contacts with equal keys may
        // stand in either order.
        for (size_t i = 1; i < view.size(); ++i)
            ASSERT_LE(ContactSort::Compare(*view[i - 1], *view[i], column), 0)
                << "column " << column << " at " << i;
    }
}

TEST(ContactSortTest, NamesFollowItalianCollation)
{
    // Accented letters sort with their plain ones, in either case; apostrophes and spaces count less
    // than letters.
    const std::vector<Contact> contacts = {
        contact("Zeno", "Z"),      contact("\xC9lodie", "B"),  contact("Niccol\xF2", "N"),
        contact("elena", "\xE0"),  contact("Emma", "Ugolini"), contact("\xC8va", "Ortu"),
        contact("Ugo", "D'Amico"), contact("Ugo", "Da Ponte"), contact("Ugo", "Dalla")};
    EXPECT_EQ(
        names(sorted(contacts, 1)),
        (std::vector<std::string>{"elena \xE0", "\xC9lodie B", "Emma Ugolini", "\xC8va Ortu", "Niccol\xF2 N",
                                  "Ugo D'Amico", "Ugo Da Ponte", "Ugo Dalla", "Zeno Z"}));
    EXPECT_EQ(
        names(sorted(contacts, 2)),
        (std::vector<std::string>{"elena \xE0", "\xC9lodie B", "Ugo D'Amico", "Ugo Da Ponte", "Ugo Dalla",
                                  "Niccol\xF2 N", "\xC8va Ortu", "Emma Ugolini", "Zeno Z"}));
    // Letter case alone is no difference.
    EXPECT_EQ(NameOrder::Compare("\xC9LODIE", "\xE9lodie"), 0);
    EXPECT_EQ(NameOrder::Compare("anna", "ANNA"), 0);
}

// The quick comparison of plain texts and the prefix keys give the Italian collator's order.
TEST(ContactSortTest, NameOrderAgreesWithTheItalianCollator)
{
    QCollator italian(QLocale(QLocale::Italian, QLocale::Italy));
    italian.setCaseSensitivity(Qt::CaseInsensitive);
    // QCollator promises only the sign of its result, so it is reduced to -1, 0 or 1 before it is
    // compared.
    const auto sign = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
    std::mt19937 random(7);
    // Signs, digits, both letter cases, accented letters and a control character are mixed, so
    // that the quick path for plain texts and the full collation both have to agree with Qt.
    const std::string alphabet = std::string(" '-.,aAbBeEzZ09_~[{") + "\xE8\xC8\xF2\x01";
    auto text = [&] {
        std::string t(random() % 10, ' ');
        for (char& c : t)
            c = alphabet[random() % alphabet.size()];
        return t;
    };
    for (int i = 0; i < 4000; ++i) {
        const std::string a = text(), b = text();
        const int expected =
            sign(italian.compare(QString::fromLatin1(a.data(), static_cast<qsizetype>(a.size())),
                                 QString::fromLatin1(b.data(), static_cast<qsizetype>(b.size()))));
        // The reduced sign is compared for equality, so Compare must return exactly -1, 0 or 1.
        ASSERT_EQ(NameOrder::Compare(a, b), expected) << '"' << a << "\" \"" << b << '"';
        uint64_t ka = 0, kb = 0;
        // A key counts only when PrefixKey could make one for both texts. Equal keys leave the
        // order open, but keys that differ must already give the collator's order.
        if (NameOrder::PrefixKey(a, 8, ka) && NameOrder::PrefixKey(b, 8, kb) && ka != kb) {
            ASSERT_EQ(ka < kb ? -1 : 1, expected) << '"' << a << "\" \"" << b << '"';
        }
    }
}
