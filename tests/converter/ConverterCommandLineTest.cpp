/*
 * Runs the converter's command line in the test process and checks its return code, its two output
 * streams and the files it leaves in temporary directories. Converted phone books are loaded back
 * through PhoneBook, so a file is judged by what a reader gets from it and not by its bytes. In
 * the tables of cases, code 2 goes with options that are wrong in themselves and code 1 with files
 * that cannot be read, converted or written.
 */
#include "converter/ConverterCommandLine.h"

#include "phonebook/PhoneBook.h"
#include "phonebook/PhoneBookFile.h"

#include "Fixtures.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace quillon {
namespace {

// err is not for errors alone: a successful run reports its contact count there too.
struct Outcome
{
    int code;
    std::string out;
    std::string err;
};

// The list holds only what follows the program name, so run({}) is a start without arguments. The
// streams are new for each call, so text from one case cannot satisfy the check of the next.
Outcome run(const std::vector<std::string>& args)
{
    std::ostringstream out;
    std::ostringstream err;
    const int code = ConverterCommandLine::Run(args, out, err);
    return {code, out.str(), err.str()};
}

// Keeps the order of the book. The space is added even when the surname is empty, which is why
// expected names such as "Mario " end in one.
std::vector<std::string> namesIn(const PhoneBook& book)
{
    std::vector<std::string> names;
    for (const Contact& c : book.Contacts())
        names.push_back(c.nome + " " + c.cognome);
    return names;
}

TEST(ConverterCommandLineTest, WritesPhonebooksThatLoadBack)
{
    test::TempDir dir;
    // Only the first line, without its line break, is the password: the protected files below load
    // with plain "segreta".
    test::writeAll(dir.file("password.txt"), "segreta\r\nseconda riga ignorata\r\n");
    test::writeAll(dir.file("rubrica.txt"), "Mario;Rossi;+39 347 1234567\nAnna;Verdi;+39 333 7654321\n");
    const std::string google = test::converterFixture("google_contacts.csv");
    // An empty password means no --password-file and an unprotected result. The names serve twice,
    // for the count in the message and for the contacts read back. Columns in --map count from 0.
    struct Case
    {
        std::vector<std::string> args;
        std::string output;
        std::string password;
        std::vector<std::string> names;
        // Compared for .qlx outputs only.
        std::string firstDescription;
    } const cases[] = {
        {{"--csv", google, "--header", "--map",
          "nome=1,cognome=3,descrizione=25,numero=32,email=30,nascita=14"},
         "google.qlx",
         "",
         {"Mario Rossi", "Niccol\xF2 Bianchi"},
         "Prima riga\r\nSeconda, con \"virgolette\""},
        {{"--csv", dir.file("rubrica.txt"), "--delimiter", "semicolon", "--map", "nome=0,cognome=1,numero=2"},
         "rubrica.qlx",
         "segreta",
         {"Mario Rossi", "Anna Verdi"},
         ""},
        {{"--vcard", test::converterFixture("contacts_30.vcf"), "--description", "org"},
         "vcard.qlx",
         "segreta",
         {"Jos\xE9 M\xFCller"},
         "Rossi, Bianchi & C."},
        {{"--nokia", test::converterFixture("nokia_datasuite.csv")},
         "nokia.sm2",
         "",
         // The old layouts keep no surname.
         {"Mario ", "Lucia "},
         ""},
        {{"--omnisms", test::converterFixture("omnisms_contacts.ini")},
         "omnisms.dat",
         "",
         {"Anna ", "Marco ", "Lucia ", "Ufficio "},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        std::vector<std::string> args = c.args;
        const std::string output = dir.file(c.output);
        args.insert(args.end(), {"--output", output});
        if (!c.password.empty())
            args.insert(args.end(), {"--password-file", dir.file("password.txt")});
        const Outcome o = run(args);
        // Stops here on failure, because the checks below need the written file.
        ASSERT_EQ(o.code, 0) << o.err;
        EXPECT_NE(o.err.find(std::to_string(c.names.size()) + " contatti"), std::string::npos) << o.err;

        PhoneBook book;
        if (c.output.ends_with(".qlx")) {
            // The kind is detected from the file itself and then handed to Load, so detection and
            // loading are tested together.
            const int kind = PhoneBookFile::DetectKindOfFile(output);
            EXPECT_EQ(kind, c.password.empty() ? PhoneBookFile::Plain : PhoneBookFile::Protected);
            // Has to succeed before front() is called, which is undefined on an empty list.
            ASSERT_EQ(book.Load(output, kind, c.password, false), PhoneBookFile::kOk);
            EXPECT_EQ(book.Contacts().front().descrizione, c.firstDescription);
        } else {
            ASSERT_EQ(book.ImportOld(output, false), PhoneBookFile::kOk);
        }
        // Compares whole lists, so a lost, extra or reordered contact fails as well.
        EXPECT_EQ(namesIn(book), c.names);
    }
}

TEST(ConverterCommandLineTest, FailuresSayWhyAndWriteNothing)
{
    test::TempDir dir;
    test::writeAll(dir.file("password.txt"), "segreta\n");
    // This file and password.txt are the two entries that the check at the end of the loop counts.
    // Another file put in dir needs that number changed.
    test::writeAll(dir.file("vuota.txt"), "\n");
    const std::string csv = test::converterFixture("thunderbird.csv");
    const std::string out = dir.file("out.qlx");
    // The broken CSV gets a directory of its own, to stay out of the count of entries in dir.
    test::TempDir sources;
    const std::string unclosed = sources.file("virgolette.csv");
    test::writeAll(unclosed, "Nome;Cognome\nMario;Rossi\nAnna;\"Verdi;x\nLuca;Neri\n");
    // message is a part of the error text, not the whole. "nome=90" is well formed and fails only
    // against the file's columns, hence code 1, while "nome=x" is refused as an option with code
    // 2.
    struct Case
    {
        std::vector<std::string> args;
        int code;
        std::string message;
    } const cases[] = {
        {{"--csv", dir.file("manca.csv"), "--map", "nome=0", "--output", out},
         1,
         "Impossibile aprire il file \"" + dir.file("manca.csv") + "\": File o cartella inesistente"},
        // File names are UTF-8 on the command line and in its messages.
        {{"--vcard", dir.file("rubrica però.vcf"), "--output", out},
         1,
         "Impossibile aprire il file \"" + dir.file("rubrica però.vcf") + "\""},
        {{"--csv", csv, "--map", "nome=x", "--output", out},
         2,
         "Corrispondenza dei campi non valida: \"nome=x\""},
        {{"--csv", csv, "--map", "telefono=3", "--output", out}, 2, "Corrispondenza dei campi non valida"},
        {{"--csv", csv, "--output", out}, 2, "Con --csv serve --map."},
        {{"--csv", unclosed, "--delimiter", "semicolon", "--map", "nome=0", "--output", out},
         1,
         "le virgolette aperte alla riga 3 non si chiudono"},
        {{"--csv", csv, "--map", "nome=90", "--output", out},
         1,
         "Campi non corrispondenti alle impostazioni"},
        {{"--nokia", test::converterFixture("nokia_short_row.csv"), "--output", out},
         1,
         "Campi non corrispondenti alle impostazioni"},
        {{"--omnisms", test::converterFixture("omnisms_contacts.ini"), "--output", dir.file("out.sm2"),
          "--password-file", dir.file("password.txt")},
         2,
         "Il formato specificato non supporta il salvataggio con password."},
        {{"--omnisms", test::converterFixture("omnisms_contacts.ini"), "--output", out, "--password-file",
          dir.file("vuota.txt")},
         1,
         "vuoto"},
        {{"--vcard", test::converterFixture("contacts_40.vcf")},
         2,
         "Manca il file di destinazione (--output)."},
        {{"--vcard", test::converterFixture("contacts_40.vcf"), "--output", dir.file("out.csv")},
         2,
         "quillport: Non è stato possibile riconoscere il formato del file. Usare .qlx, .sm2, .sms o "
         ".dat.\n"},
        {{"--vcard", test::converterFixture("contacts_40.vcf"), "--description", "titolo", "--output", out},
         2,
         "Descrizione non valida"},
        {{"--vcard", test::converterFixture("contacts_40.vcf"), "--nokia", csv, "--output", out},
         2,
         "una sola sorgente"},
        {{"--password", "segreta", "--output", out}, 2, "Opzione sconosciuta: --password"},
        {{"--csv"}, 2, "Manca il valore dell'opzione --csv"},
        {{"--vcard", test::converterFixture("contacts_40.vcf"), "--output", dir.file("manca/out.qlx")},
         1,
         "Impossibile salvare il file rubrica"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const Outcome o = run(c.args);
        EXPECT_EQ(o.code, c.code);
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        // Counts the direct entries of dir, so a partial output, a leftover temporary file or a
        // newly made "manca" directory would each give 3.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2)
            << "something was written";
    }
}

TEST(ConverterCommandLineTest, AFailedConversionLeavesTheOldFileAsItWas)
{
    test::TempDir dir;
    const std::string out = dir.file("rubrica.qlx");
    // Deliberately not a phone book: even an empty or truncated file would differ from this text.
    test::writeAll(out, "contenuto precedente");
    const Outcome o = run({"--nokia", test::converterFixture("nokia_short_row.csv"), "--output", out});
    EXPECT_NE(o.code, 0);
    EXPECT_EQ(test::readAll(out), "contenuto precedente");
}

TEST(ConverterCommandLineTest, HelpVersionAndTheWindow)
{
    EXPECT_EQ(run({}).code, ConverterCommandLine::kNoArguments);

    const Outcome help = run({"--help"});
    EXPECT_EQ(help.code, 0);
    // "nascita" is not an option but a field name for --map, which the help has to list too.
    for (const char* option : {"--csv", "--delimiter", "--header", "--map", "--nokia", "--omnisms", "--vcard",
                               "--description", "--output", "--password-file", "--version", "nascita"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    EXPECT_NE(help.out.find("è"), std::string::npos) << "help text is UTF-8";

    const Outcome version = run({"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_TRUE(version.out.starts_with("quillport ")) << version.out;
    // With an empty version the output would be just "quillport " and a line break, 11 characters,
    // so this asks for at least one more without fixing the version number.
    EXPECT_GT(version.out.size(), std::string("quillport \n").size());
}

} // namespace
} // namespace quillon
