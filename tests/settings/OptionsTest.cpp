/*
 * Runs the options store against an INI file in a temporary folder, covering defaults, the exact
 * text written, reading back, fallbacks for bad values and a file that cannot be read. The fixture
 * resets the record and gives it a path but does not load, so a test can first write its own file
 * or preset fields. Full saves, the sent count, the news state and the window placement are
 * separate writes to the same file, and the tests check that they leave each other's keys in
 * place.
 */
#include "settings/Options.h"

#include "common/IniFile.h"

#include "ScriptedMessageBox.h"
#include "TempDir.h"
#include "UnreadableFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace quillon;
using quillon::test::readAll;
using quillon::test::ScriptedMessageBox;
using quillon::test::TempDir;
using quillon::test::Unreadable;
using quillon::test::writeAll;

namespace {

class OptionsTest : public ::testing::Test
{
protected:
    // Defaults come first and the path second; loading is left to the tests, because several of
    // them prepare the file beforehand.
    void SetUp() override
    {
        options.ResetDefaults();
        options.SetFilePath(path);
    }

    // A fresh record loaded from the file, as at start-up.
    void reload(Options& other) const
    {
        other.ResetDefaults();
        other.SetFilePath(path);
        other.LoadAll();
    }

    TempDir dir;
    // Initialised from dir, so it has to stay declared after it.
    const std::string path = dir.file("options.ini");
    Options options;
};

} // namespace

TEST_F(OptionsTest, NoFileGivesDefaultsAndTheFirstSaveCreatesTheSectionsInOrder)
{
    options.LoadAll();
    EXPECT_FALSE(options.allowSplitting);
    EXPECT_TRUE(options.sendJustConnected);
    EXPECT_EQ(options.proxyPort, 8080);
    EXPECT_EQ(options.timeout, 600);
    EXPECT_EQ(options.lastNews, "010601");
    EXPECT_EQ(options.playMode, 1);
    EXPECT_EQ(options.color1, 0x00000000u);
    // The low byte is red and the third byte is blue, so 0x00FF0000 is pure blue.
    EXPECT_EQ(options.color2, 0x00FF0000u);
    EXPECT_EQ(options.defaultMessage.provider, "Marrowby");
    EXPECT_EQ(options.defaultMessage.sender.intpref, "39");
    EXPECT_EQ(options.defaultMessage.recipient.intpref, "39");

    ASSERT_TRUE(options.SaveAll());
    const std::string text = readAll(path);
    // The order of the sections is part of the expectation, not just their presence.
    EXPECT_EQ(IniFile::SectionNamesFrom(text), (std::vector<std::string>{"General", "Decoration", "DEDEravu",
                                                                         "Connection", "Defaults", "Stats"}));
    EXPECT_EQ(IniFile::SectionFrom(text, "Connection"), (IniFile::Entries{{"UseDefault", "1"},
                                                                          {"UseProxy", "0"},
                                                                          {"UseSMTP", "1"},
                                                                          {"ProxyPort", "8080"},
                                                                          {"ProxyAddress", ""}}));
    // Ten hex digits hold the four colour bytes, lowest first, and then a checksum byte. Blue,
    // 0x00FF0000, becomes 00 00 FF 00 with checksum FF; black has checksum 00.
    EXPECT_EQ(IniFile::SectionFrom(text, "Decoration"),
              (IniFile::Entries{{"Color1", "0000000000"}, {"Color2", "0000FF00FF"}}));
    EXPECT_EQ(IniFile::SectionFrom(text, "Stats"), (IniFile::Entries{{"howmany", "0"}}));
    // Free text is written in quotes even when it is empty, while the prefix and the timeout are
    // written bare.
    EXPECT_NE(
        text.find("\r\n[Defaults]\r\nprovider=\"Marrowby\"\r\npredef_nome=\"\"\r\npredef_intpref=39\r\n"),
        std::string::npos);
    EXPECT_NE(text.find("firma=\"\"\r\nargomento=\"\"\r\ntimeout=600\r\n"), std::string::npos);
    // A full save leaves out the window placement and the news state, which have their own save
    // methods.
    EXPECT_EQ(text.find("Window"), std::string::npos);
    EXPECT_EQ(text.find("LastNews"), std::string::npos);

    IniFile::Entries general = IniFile::SectionFrom(text, "General");
    std::vector<std::string> keys;
    for (const auto& e : general)
        keys.push_back(e.first);
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "SendCopyToSender", "ClearText", "BreakOnSpace", "DifferentColors",
                        "CutStartingSpaces", "AutoDisconnect", "UseTimer", "NoBeep", "DebugLevel",
                        "SendJustConnected", "AutoClose", "CheckForNewVersion", "AskForDelete",
                        "SavePassword", "ShowPaymentProviders", "AllowSplitting", "PlayMode"}));
}

TEST_F(OptionsTest, SavedValuesReadBackWithQuotedSpaces)
{
    options.LoadAll();
    // Spaces at both ends are the point of these two values: only the quotes around the stored
    // text preserve them.
    options.defaultMessage.signature = "  firma  ";
    options.defaultMessage.header = " [%n/%t] ";
    options.defaultMessage.sender.nome = "Anna";
    options.defaultMessage.sender.numero = "3331234567";
    options.proxyAddress = "proxy.example.org";
    options.debugLevel = 2;
    options.allowSplitting = true;
    options.color1 = 0x00332211;
    options.howMany = 17;
    options.SaveAll();

    // A second record is used so that the values can only have come from the file and not from the
    // fields set above.
    Options back;
    reload(back);
    EXPECT_EQ(back.defaultMessage.signature, "  firma  ");
    EXPECT_EQ(back.defaultMessage.header, " [%n/%t] ");
    EXPECT_EQ(back.defaultMessage.sender.nome, "Anna");
    EXPECT_EQ(back.defaultMessage.sender.numero, "3331234567");
    EXPECT_EQ(back.proxyAddress, "proxy.example.org");
    EXPECT_EQ(back.debugLevel, 2);
    EXPECT_TRUE(back.allowSplitting);
    EXPECT_EQ(back.color1, 0x00332211u);
    EXPECT_EQ(back.howMany, 17);

    // The same value written without quotes loses its spaces.
    IniFile(path).WriteString("Defaults", "firma", "  firma  ");
    // Reading trims a bare value, so "  firma  " comes back as "firma".
    reload(back);
    EXPECT_EQ(back.defaultMessage.signature, "firma");
}

TEST_F(OptionsTest, EmptyStringsKeepTheFieldsAndBadValuesFallBack)
{
    // Mixes three cases: keys that are present but empty, colours whose checksum is wrong, and
    // keys that are absent, such as predef_intpref for the sender.
    writeAll(path, "[General]\r\nShowPaymentProviders=0\r\nBreakOnSpace=0\r\n"
                   "[Decoration]\r\nColor1=1122330067\r\nColor2=0000FF00FE\r\n"
                   "[Defaults]\r\npredef_nome=\r\nfirma=\"\"\r\nmittente_oppref=\r\n"
                   "[Connection]\r\nProxyAddress=\r\n"
                   "[Stats]\r\nLastNews=\r\n");
    // These fields are set before loading so that the test can tell a field left alone from one
    // reset to its default. Empty text keeps the old value, even when it is written as a pair of
    // quotes.
    options.defaultMessage.recipient.nome = "Mario";
    options.defaultMessage.signature = "old";
    options.defaultMessage.sender.oppref = "333";
    options.defaultMessage.sender.intpref = "41"; // missing key: read with "39" as its default
    options.proxyAddress = "kept";
    options.lastNews = "020202";
    options.color1 = 0x123456;
    options.color2 = 0x654321;
    options.LoadAll();

    EXPECT_EQ(options.defaultMessage.recipient.nome, "Mario");
    EXPECT_EQ(options.defaultMessage.signature, "old");
    EXPECT_EQ(options.defaultMessage.sender.oppref, "333");
    EXPECT_EQ(options.defaultMessage.sender.intpref, "39");
    EXPECT_EQ(options.proxyAddress, "kept");
    EXPECT_EQ(options.lastNews, "020202");
    EXPECT_EQ(options.color1, 0x00000000u); // wrong checksum: black
    EXPECT_EQ(options.color2, 0x00FF0000u); // wrong checksum: blue
    // A stored 0 is not taken over for this option: the field stays true, and the save below
    // writes 1 back to the file.
    EXPECT_TRUE(options.showPaymentProviders);
    // One key sets two fields, the general option and the one in the default message.
    // CutStartingSpaces is absent from the file, so its copy in the message gets the default,
    // true.
    EXPECT_FALSE(options.breakOnSpace);
    EXPECT_FALSE(options.defaultMessage.breakOnSpace);
    EXPECT_TRUE(options.defaultMessage.cutStartingSpaces);

    options.SaveAll();
    EXPECT_EQ(IniFile(path).GetString("General", "ShowPaymentProviders"), "1");
}

TEST_F(OptionsTest, WindowPlacement)
{
    // The value -1 cannot come from the files used here, so it shows whether a refused load wrote
    // to the outputs.
    int state = -1, width = -1, height = -1;
    writeAll(path, "[General]\r\nWindowXSize=640\r\n");
    // Both sizes are required. With only the width stored the call fails, and it must not hand out
    // that width on its own.
    EXPECT_FALSE(options.LoadWindowPlacement(state, width, height));
    EXPECT_EQ(width, -1);
    EXPECT_EQ(state, -1);

    writeAll(path, "[General]\r\nWindowXSize=640\r\nWindowYSize=480\r\n");
    ASSERT_TRUE(options.LoadWindowPlacement(state, width, height));
    EXPECT_EQ(state, 1); // no stored state: normal
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);

    // State 7 is stored as given but loads as 3, so the translation happens on reading and the
    // file keeps the raw number.
    options.SaveWindowPlacement(7, 800, 600);
    ASSERT_TRUE(options.LoadWindowPlacement(state, width, height));
    EXPECT_EQ(state, 3);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    // The two existing keys are updated in place, and the state, which was not there before, is
    // added after them.
    EXPECT_EQ(IniFile::SectionFrom(readAll(path), "General"),
              (IniFile::Entries{{"WindowXSize", "800"}, {"WindowYSize", "600"}, {"WindowState", "7"}}));
}

TEST_F(OptionsTest, SentCountAndNewsStateUpdateTheirKeys)
{
    options.LoadAll();
    options.SaveAll();
    // The full save above has already written howmany, so this must change that key rather than
    // add a second one. The two news keys are new and follow it.
    options.howMany = 5;
    options.SaveSentCount();
    options.lastNews = "010642";
    options.lastVersionCheck = 1700000000;
    options.SaveNewsState();
    EXPECT_EQ(
        IniFile::SectionFrom(readAll(path), "Stats"),
        (IniFile::Entries{{"howmany", "5"}, {"LastNews", "010642"}, {"LastVersionCheck", "1700000000"}}));

    options.SaveAll(); // keeps the news state it does not write
    Options back;
    reload(back);
    EXPECT_EQ(back.howMany, 5);
    EXPECT_EQ(back.lastNews, "010642");
    EXPECT_EQ(back.lastVersionCheck, 1700000000);
}

// An options file that exists but cannot be read gives the defaults, is named with the system's reason,
// and is never written over by them in that run: a change of the user's is refused with a message, the
// other writes (sent count, news state, window size) leave it silently.
TEST(Options, AnUnreadableFileIsNamedAndNeverWrittenOverByTheDefaults)
{
    // Each way of making the file unreadable gets its own folder and record, so no state carries
    // over between passes.
    for (Unreadable way : test::unreadableWays()) {
        SCOPED_TRACE(test::nameOf(way));
        TempDir dir;
        const std::string path = dir.file("options.ini");
        const std::string bytes = "[General]\r\nUseTimer=0\r\nPlayMode=2\r\n[Stats]\r\nhowmany=41\r\n";
        test::writeUnreadable(path, bytes, way);

        Options options;
        options.ResetDefaults();
        options.SetFilePath(path);
        // The store tells nothing itself (the window layer does): the scripted service fails on any box.
        ScriptedMessageBox boxes;
        options.LoadAll();
        // The failed load marks the file as off limits, and the saves that follow depend on that
        // mark.
        ASSERT_TRUE(options.IsOffLimits());
        EXPECT_EQ(options.OffLimits().Path(), path);
        // The reason depends on the case: a folder standing in the file's place is reported as
        // such, the other ways as a denied permission.
        const std::string reason = way == Unreadable::FolderInPlace ? "cartella" : "Permesso negato";
        EXPECT_NE(options.OffLimits().SaveRefusedText().find(reason), std::string::npos)
            << options.OffLimits().SaveRefusedText();
        // The file says UseTimer=0, so true here proves that the defaults are in use and nothing
        // was taken from the file.
        EXPECT_TRUE(options.useTimer);

        options.noBeep = true;
        EXPECT_FALSE(options.SaveAll());
        boxes.verify();
        EXPECT_TRUE(boxes.shown().empty());
        EXPECT_TRUE(options.noBeep); // kept for the rest of the run
        // These three writes give no result to check, so the comparison of the file's bytes below
        // is what shows that they were dropped.
        options.howMany = 42;
        options.SaveSentCount();
        options.SaveNewsState();
        options.SaveWindowPlacement(0, 800, 600);
        EXPECT_EQ(test::bytesOf(path, way), bytes);
    }
}
