#include "shell/options/OptionsForm.h"

#include "IniKeys.h"
#include "TempDir.h"
#include "common/IniFile.h"
#include "phonebook/PhoneBook.h"
#include "settings/Options.h"
#include "shell/options/DefaultRecipientChoices.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>
#include <vector>

using namespace quillon;
using quillon::test::TempDir;

namespace {

// The prefixes are fixed, so contacts made here differ only in their names and in the last part of
// the number.
Contact contact(std::string nome, std::string cognome, std::string numero)
{
    Contact c;
    c.nome = std::move(nome);
    c.cognome = std::move(cognome);
    c.intpref = "39";
    c.oppref = "347";
    c.numero = std::move(numero);
    return c;
}

// Every key of an options file.
std::map<std::string, std::string> keysOf(const std::string& path)
{
    // Keys come out as "[Connection]ProxyPort". Since the result is a map, comparing two files
    // ignores the order of their lines.
    std::string text;
    IniFile(path).ReadText(text);
    return quillon::test::iniKeys(text);
}

} // namespace

TEST(OptionsFormTest, SenderNameKeepsElevenCharactersOrThirteenForAnInternationalNumber)
{
    // The longer limit needs a leading plus sign and nothing but digits after it. Whether the text
    // is a number is decided on what was typed, before cutting: "+39347123456a" is cut to 11
    // although the part that remains looks like a number.
    const struct
    {
        const char* typed;
        const char* kept;
    } cases[] = {
        {"+3934712345678", "+393471234567"}, // 14 typed, a number: 13
        {"Pizzeria Roma", "Pizzeria Ro"},    // 13 typed, a name: 11
        {"+39347123456a", "+3934712345"},    // a letter makes it a name again
        {"+", "+"},
        {"Mario", "Mario"},
        {"3934712345678", "39347123456"}, // digits without "+" are a name
    };
    for (const auto& c : cases)
        EXPECT_EQ(OptionsForm::FitSenderName(c.typed), c.kept) << c.typed;
}

TEST(OptionsFormTest, WholeNumbersAndDebugLevels)
{
    // Spaces around the number and a sign are accepted, but the whole text has to be a number:
    // "12a" gives no value rather than 12, and 99999999999 does not fit a 32-bit int.
    EXPECT_EQ(OptionsForm::WholeNumber("600"), 600);
    EXPECT_EQ(OptionsForm::WholeNumber(" 42 "), 42);
    EXPECT_EQ(OptionsForm::WholeNumber("-5"), -5);
    EXPECT_EQ(OptionsForm::WholeNumber("+8080"), 8080);
    for (const char* bad : {"", " ", "abc", "12a", "1.5", "99999999999", "+", "-"})
        EXPECT_EQ(OptionsForm::WholeNumber(bad), std::nullopt) << bad;

    // The first flag alone gives level 1, and the second raises it to 2.
    EXPECT_EQ(OptionsForm::DebugLevelOf(false, false), 0);
    EXPECT_EQ(OptionsForm::DebugLevelOf(true, false), 1);
    EXPECT_EQ(OptionsForm::DebugLevelOf(true, true), 2);
}

TEST(OptionsFormTest, OkCopiesIntoTheOptionsAndTheSenderAndSplittingIntoTheTemplate)
{
    Options options;
    // Gives the options a recipient, so that there is something to empty when the form has none.
    options.defaultMessage.recipient = contact("Anna", "Verdi", "1234567");
    SmsRecord templ;
    templ.header = "kept";
    OptionsForm form = OptionsForm::From(options);
    form.senderName = "Mario";
    form.senderNumber = "7654321";
    form.breakOnSpace = false;
    form.cutStartingSpaces = false;
    form.allowSplitting = true;
    form.autoDisconnect = true;
    form.defPos = 2;
    form.defaultRecipient.reset();

    bool asked = false;
    // With automatic disconnection switched on, applying the form asks this function, and its
    // false answer overrides the user's choice.
    form.ApplyTo(options, templ, [&] {
        asked = true;
        return false;
    });
    EXPECT_TRUE(asked);
    EXPECT_FALSE(options.autoDisconnect) << "no dial-up: switched off";
    EXPECT_EQ(options.defaultMessage.sender.nome, "Mario");
    EXPECT_EQ(templ.sender.nome, "Mario");
    EXPECT_EQ(templ.sender.numero, "7654321");
    EXPECT_FALSE(templ.breakOnSpace);
    EXPECT_FALSE(templ.cutStartingSpaces);
    EXPECT_EQ(templ.header, "kept");
    EXPECT_TRUE(options.allowSplitting);
    EXPECT_EQ(options.defPos, 2);
    // No recipient chosen: emptied, its international prefix too.
    EXPECT_EQ(options.defaultMessage.recipient.nome, "");
    EXPECT_EQ(options.defaultMessage.recipient.intpref, "");

    // Switched on again so that the second pass starts from the same choice and differs only in
    // the answer.
    form.autoDisconnect = true;
    form.ApplyTo(options, templ, [] { return true; });
    EXPECT_TRUE(options.autoDisconnect);
}

// A default header, signature or recipient changed in the dialog reaches the message being written; one
// left as it was leaves what the user made of the message alone, and an emptied recipient too.
TEST(OptionsFormTest, ChangedDefaultsReachTheTemplateAndUnchangedOnesLeaveItAlone)
{
    Options options;
    options.defaultMessage.header = "Avviso";
    options.defaultMessage.signature = "Mario";
    options.defaultMessage.recipient = contact("Anna", "Verdi", "1234567");
    SmsRecord templ;
    // The message's texts differ from the defaults, as if the user had edited them, so any
    // overwriting would show.
    templ.header = "scritta a mano";
    templ.signature = "anche questa";
    templ.recipient = contact("Bruno", "Neri", "7654321");

    OptionsForm form = OptionsForm::From(options);
    // Set to the present default so that it counts as unchanged; an empty value would mean that no
    // recipient is chosen and would clear it.
    form.defaultRecipient = options.defaultMessage.recipient;
    form.ApplyTo(options, templ, {});
    EXPECT_EQ(templ.header, "scritta a mano");
    EXPECT_EQ(templ.signature, "anche questa");
    EXPECT_EQ(templ.recipient.nome, "Bruno");

    // A change is measured against the options as the previous call left them. The header is still
    // "Avviso" on both sides, so the text written by hand stays.
    form.signature = "Il tuo Mario";
    form.defaultRecipient = contact("Carla", "Bianchi", "5550001");
    form.ApplyTo(options, templ, {});
    EXPECT_EQ(templ.header, "scritta a mano");
    EXPECT_EQ(templ.signature, "Il tuo Mario");
    EXPECT_EQ(templ.recipient.nome, "Carla");

    // An emptied header is a change like any other and reaches the message, unlike an emptied
    // recipient.
    form.header = "";
    form.defaultRecipient.reset();
    form.ApplyTo(options, templ, {});
    EXPECT_EQ(templ.header, "");
    EXPECT_EQ(templ.recipient.nome, "Carla") << "an emptied default takes no one off the message";
    EXPECT_EQ(options.defaultMessage.recipient.nome, "");
}

// OK rewrites the file, but only what changed differs from what was there.
TEST(OptionsFormTest, SavingAnUnchangedFormChangesNoKey)
{
    TempDir dir;
    Options options;
    options.SetFilePath(dir.file("options.ini"));
    options.LoadAll();
    // This first save writes the complete set of keys, so the later comparison is not disturbed by
    // defaults appearing for the first time.
    ASSERT_TRUE(options.SaveAll());
    const auto before = keysOf(dir.file("options.ini"));

    SmsRecord templ;
    OptionsForm form = OptionsForm::From(options);
    form.defaultRecipient = options.defaultMessage.recipient;
    form.ApplyTo(options, templ, {});
    ASSERT_TRUE(options.SaveAll());
    EXPECT_EQ(keysOf(dir.file("options.ini")), before);

    form.proxyPort = 3128;
    form.ApplyTo(options, templ, {});
    ASSERT_TRUE(options.SaveAll());
    auto after = keysOf(dir.file("options.ini"));
    EXPECT_EQ(after["[Connection]ProxyPort"], "3128");
    // Puts the old port back into the copy, so that one comparison covers all the other keys,
    // including added or missing ones.
    after["[Connection]ProxyPort"] = before.at("[Connection]ProxyPort");
    EXPECT_EQ(after, before);
}

TEST(OptionsFormTest, AnOptionsFileThatCannotBeWrittenIsReported)
{
    TempDir dir;
    Options options;
    // The parent folder does not exist and saving does not create it, so the write must fail and
    // the result must say so.
    options.SetFilePath(dir.file("missing-folder/options.ini"));
    EXPECT_FALSE(options.SaveAll());
}

TEST(DefaultRecipientChoicesTest, SortedByTextStartingAtTheLastMatchingContact)
{
    PhoneBook book;
    book.AddContact(contact("zeno", "", "1"));
    book.AddContact(contact("Anna", "", "2"));
    book.AddContact(contact("Mario", "", "3"));
    book.AddContact(contact("Anna", "", "2")); // the same contact twice: the last one is chosen

    DefaultRecipientChoices choices(book, contact("ANNA", "", "2"));
    std::vector<std::string> texts;
    for (const auto& e : choices.Entries())
        texts.push_back(e.text);
    ASSERT_EQ(texts.size(), 4u);
    const char* order[] = {"Anna", "Anna", "Mario", "zeno"};
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(texts[i].find(order[i]), 0u) << i << ": " << texts[i];
    ASSERT_GE(choices.Initial(), 0);
    // New contacts go to the head of the phonebook: the two Annas are its first and third contacts, and
    // the last of them in phonebook order is the one added first.
    EXPECT_EQ(choices.ContactAt(choices.Initial()), &*std::next(book.Contacts().begin(), 2));

    EXPECT_EQ(DefaultRecipientChoices(book, contact("Nessuno", "", "9")).Initial(), -1);
    EXPECT_EQ(choices.ContactAt(-1), nullptr);
}

TEST(DefaultRecipientChoicesTest, AccentedNamesSortWithTheirLetter)
{
    PhoneBook book;
    // Names are in a single-byte encoding, where the accented E is 0xC9. Sorting by plain byte
    // values would put that name last, after "Ni".
    book.AddContact(contact("Niccol\xF2", "", "1"));
    book.AddContact(contact("\xC9lodie", "", "2"));
    book.AddContact(contact("Franco", "", "3"));
    book.AddContact(contact("Elena", "", "4"));

    DefaultRecipientChoices choices(book, contact("", "", ""));
    std::vector<std::string> firstLetters;
    for (const auto& e : choices.Entries())
        firstLetters.push_back(e.text.substr(0, 2));
    EXPECT_EQ(firstLetters, (std::vector<std::string>{"El", "\xC9l", "Fr", "Ni"}));
}
