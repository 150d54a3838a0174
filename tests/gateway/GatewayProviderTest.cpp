/*
 * Pins down how gateway providers turn message text into form data, read directives, take their
 * values from the installation settings and get cloned, and how the settings file and the private
 * temporary folder behave. The provider tables go through two helpers that build a fresh
 * GatewayProvider per call, so a text mode set for one row cannot leak into the next. Texts are
 * Windows-1252 bytes, written as hex escapes. The settings tests feed a file to Load or a string
 * to ApplyText, then compare with literals or a default-constructed object. The folder tests use
 * the real file system inside TempDir folders.
 */
#include "gateway/GatewayProvider.h"
#include "gateway/InstallationSettings.h"
#include "gateway/SendSmartProvider.h"
#include "platform/PrivateTempDir.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace quillon {
namespace {

using test::readAll;
using test::TempDir;
using test::writeAll;

// UrlEncode converts the text by textMode before it escapes anything, so the mode matters here as
// well: in mode 1 "a\r\nb" first becomes "a b" and then "a+b".
std::string encoded(int mode, const std::string& text, bool percentSpaces)
{
    GatewayProvider p;
    p.textMode = mode;
    return p.UrlEncode(text, percentSpaces);
}

// ConvertText changes its argument in place. Taking the text by value keeps the caller's table row
// as it was.
std::string converted(int mode, std::string text)
{
    GatewayProvider p;
    p.textMode = mode;
    p.ConvertText(text);
    return text;
}

TEST(GatewayProviderTest, UrlEncodeTable)
{
    struct Case
    {
        int mode;
        std::string text;
        bool percentSpaces;
        std::string expected;
    };
    // "_" and "'" pass unescaped while "-" and "." do not, so "a b-c.d" becomes "a+b%2Dc%2Ed". The
    // row with a zero byte gives the length 3 explicitly, because a string built from the bare
    // literal would end at "a".
    const Case cases[] = {
        {1, "a b-c.d", false, "a+b%2Dc%2Ed"},
        {1, "a b-c.d", true, "a%20b%2Dc%2Ed"},
        {1, "l'ora", false, "l'ora"},
        {1, "50%", false, "50%25"},
        {1, "AZaz09_", false, "AZaz09_"},
        {1, "*+/&=?#", false, "%2A%2B%2F%26%3D%3F%23"},
        // Bytes of 0x80 and up are taken unsigned.
        {1, "\x80\xFF\xE8", false, "%80%FF%E8"},
        {1, std::string("a\0b", 3), false, "a%00b"},
        // Mode 3: degree and cedilla made plain, "~" to "-", line breaks kept, other accents encoded.
        {3, "caff\xE8 \xB0 ~", false, "caff%E8+o+%2D"},
        {3, "a\r\nb\xE7", false, "a%0D%0Abc"},
        // Mode 1 turns the line break into one space before encoding.
        {1, "a\r\nb", false, "a+b"},
    };
    // EXPECT instead of ASSERT lets the remaining rows run after a failure, and the message names
    // the row that failed.
    for (const Case& c : cases)
        EXPECT_EQ(encoded(c.mode, c.text, c.percentSpaces), c.expected)
            << "mode " << c.mode << " text " << c.text;
}

TEST(GatewayProviderTest, ConvertTextModes)
{
    struct Case
    {
        int mode;
        std::string text;
        std::string expected;
    };
    // Mode 2 turns accented small letters into plain ones and "_" into "-", but leaves the capital
    // \xC8 and "~" alone. Mode 3 is the reverse on those two signs: "~" becomes "-" while "_"
    // stays, and \xE8 and \xE0 are kept. In the first row "d\n\re" gives two spaces, since LF CR
    // is not a pair.
    const Case cases[] = {
        // One space for a CR LF pair, one for each lone LF or CR (LF CR is two breaks).
        {1, "a\r\nb\nc\rd\n\re", "a b c d  e"},
        {1, "citt\xE0 \xB0 _~", "citt\xE0 \xB0 _~"},
        {2, "citt\xE0\r\n", "citta "},
        {2, "\xE8\xE9\xF2\xE0\xEC\xF9\xB0\xE7_", "eeoaiuoc-"},
        {2, "a\n\rb", "a  b"},
        {2, "\xC8~", "\xC8~"},
        {3, "caff\xE8 \xB0 ~", "caff\xE8 o -"},
        {3, "a\r\nb_\xE0", "a\r\nb_\xE0"},
        // Any other mode behaves as mode 1.
        {7, "x\r\ny\xB0", "x y\xB0"},
        {0, "x\ny", "x y"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(converted(c.mode, c.text), c.expected) << "mode " << c.mode;
}

TEST(GatewayProviderTest, ParseDirectiveKnownKeys)
{
    // One provider is used throughout, so each check starts from the value the previous one left.
    // The limit goes 140, 0, -12: "abc" has to overwrite 140 with 0 instead of being skipped, and
    // a negative number is stored as it is. The return value says that the key is known, not that
    // the value makes sense.
    GatewayProvider p;
    EXPECT_TRUE(p.ParseDirective("#CHARS", "140abc"));
    EXPECT_EQ(p.maxChars, 140);
    EXPECT_TRUE(p.ParseDirective("#chars", "abc"));
    EXPECT_EQ(p.maxChars, 0);
    EXPECT_TRUE(p.ParseDirective("#Chars", " -12"));
    EXPECT_EQ(p.maxChars, -12);

    // Only the exact text "0" clears a flag.
    EXPECT_TRUE(p.ParseDirective("#timerongateway", "00"));
    EXPECT_TRUE(p.timerOnGateway);
    EXPECT_TRUE(p.ParseDirective("#TimerOnGateway", "0"));
    EXPECT_FALSE(p.timerOnGateway);
    // The flag was cleared just above, so this true comes from the empty value, which differs from
    // "0".
    EXPECT_TRUE(p.ParseDirective("#timerongateway", ""));
    EXPECT_TRUE(p.timerOnGateway);
    EXPECT_TRUE(p.ParseDirective("#forcedebug", "1"));
    EXPECT_TRUE(p.forceDebug);
    EXPECT_TRUE(p.ParseDirective("#HIDEUSERAGENT", "yes"));
    EXPECT_TRUE(p.hideUserAgent);
    EXPECT_TRUE(p.ParseDirective("#hideuseragent", "0"));
    EXPECT_FALSE(p.hideUserAgent);

    EXPECT_TRUE(p.ParseDirective("#comment", "Gateway di prova"));
    EXPECT_EQ(p.comment, "Gateway di prova");
    EXPECT_TRUE(p.ParseDirective("#LINK", "http://gw.example/"));
    EXPECT_EQ(p.link, "http://gw.example/");
    // The subject is text, so "0" is stored as a one-character string and not read as a cleared
    // flag.
    EXPECT_TRUE(p.ParseDirective("#subject", "0"));
    EXPECT_EQ(p.subject, "0");
}

TEST(GatewayProviderTest, ParseDirectiveUnknownKeyChangesNothing)
{
    // The built-in provider is used because its values differ from the plain defaults, for example
    // a limit of 160 instead of 120. A call that reset fields would show up as well as one that
    // stored the "1".
    SendSmartProvider p = SendSmartProvider::BuiltIn(InstallationSettings());
    const SendSmartProvider before = p;
    // These are near misses: no "#", a trailing space, a bare "#", nothing at all, and a longer
    // word that begins with a known key. The whole key must match, with letter case as the one
    // freedom.
    for (const char* key : {"#unknown", "chars", "#chars ", "#", "", "#comments"})
        EXPECT_FALSE(p.ParseDirective(key, "1")) << key;
    EXPECT_EQ(p.maxChars, before.maxChars);
    EXPECT_EQ(p.comment, before.comment);
    EXPECT_EQ(p.link, before.link);
    EXPECT_EQ(p.subject, before.subject);
    EXPECT_EQ(p.timerOnGateway, before.timerOnGateway);
    EXPECT_EQ(p.forceDebug, before.forceDebug);
    EXPECT_EQ(p.hideUserAgent, before.hideUserAgent);
}

TEST(GatewayProviderTest, BuiltInProviderValues)
{
    InstallationSettings settings;
    const SendSmartProvider p = SendSmartProvider::BuiltIn(settings);
    EXPECT_EQ(p.name, "Marrowby");
    EXPECT_TRUE(p.needsLogin);
    EXPECT_EQ(p.maxChars, 160);
    EXPECT_EQ(p.textMode, 3);
    EXPECT_EQ(p.comment, "");
    EXPECT_EQ(p.link, settings.makerAddress);
    EXPECT_FALSE(p.timerOnGateway);
    EXPECT_TRUE(p.hideUserAgent);
    EXPECT_FALSE(p.forceDebug);
    EXPECT_EQ(p.host, "sms.quillon.example");
    EXPECT_EQ(p.port, 80);
    EXPECT_EQ(p.page, "/sms-gw/sendsmart");
    // The same number as HttpEngine's POST method, which Connect accepts.
    EXPECT_EQ(p.method, 3);
    EXPECT_EQ(p.referer, "");
    EXPECT_EQ(p.successMarker, "OK");
    EXPECT_EQ(p.partPause, 0);
    // Vectors compare in order, so the fields must come in this sequence as well as with these
    // templates.
    const std::vector<FormField> fields = {
        {"data", "<text>"}, {"id", "<login>"}, {"rcpt", "+<intpref><oppref><number>"}, {"from", "<sender>"}};
    EXPECT_EQ(p.formFields, fields);

    // A plain provider points at the program's own page.
    EXPECT_EQ(GatewayProvider().link, settings.programAddress);
    EXPECT_EQ(GatewayProvider().maxChars, 120);
    EXPECT_EQ(GatewayProvider().textMode, 1);
}

TEST(GatewayProviderTest, CloneCopiesEveryField)
{
    // The changes below move fields off their built-in values, such as method from 3 to 1 and
    // partPause from 0 to 250. A Clone that merely called BuiltIn again would fail.
    SendSmartProvider p = SendSmartProvider::BuiltIn(InstallationSettings());
    p.forceDebug = true;
    p.timerOnGateway = true;
    p.subject = "oggetto";
    p.comment = "commento";
    p.successMarker = "ACCEPTED";
    p.partPause = 250;
    p.method = 1;
    p.referer = "http://ref.example/";
    p.formFields.push_back({"extra", "<chleft>"});

    // Cloning through a base reference makes the call depend on virtual dispatch. The cast then
    // proves that the copy is a whole SendSmartProvider, not one cut down to its base.
    const GatewayProvider& base = p;
    const std::unique_ptr<GatewayProvider> copy = base.Clone();
    const auto* c = dynamic_cast<const SendSmartProvider*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->forceDebug, p.forceDebug);
    EXPECT_EQ(c->textMode, p.textMode);
    EXPECT_EQ(c->needsLogin, p.needsLogin);
    EXPECT_EQ(c->timerOnGateway, p.timerOnGateway);
    EXPECT_EQ(c->hideUserAgent, p.hideUserAgent);
    EXPECT_EQ(c->name, p.name);
    EXPECT_EQ(c->comment, p.comment);
    EXPECT_EQ(c->subject, p.subject);
    EXPECT_EQ(c->link, p.link);
    EXPECT_EQ(c->maxChars, p.maxChars);
    EXPECT_EQ(c->successMarker, p.successMarker);
    EXPECT_EQ(c->partPause, p.partPause);
    EXPECT_EQ(c->port, p.port);
    EXPECT_EQ(c->method, p.method);
    EXPECT_EQ(c->page, p.page);
    EXPECT_EQ(c->host, p.host);
    EXPECT_EQ(c->referer, p.referer);
    EXPECT_EQ(c->formFields, p.formFields);

    // The copy is independent of the original.
    p.formFields.clear();
    // Four built-in fields plus "extra", still present after the original list was emptied.
    EXPECT_EQ(c->formFields.size(), 5u);

    GatewayProvider plain;
    plain.name = "Altro";
    plain.maxChars = 70;
    // The opposite case: a plain provider must clone to a plain one, so the cast gives null.
    const auto plainCopy = plain.Clone();
    EXPECT_EQ(dynamic_cast<const SendSmartProvider*>(plainCopy.get()), nullptr);
    EXPECT_EQ(plainCopy->name, "Altro");
    EXPECT_EQ(plainCopy->maxChars, 70);
}

TEST(InstallationSettingsTest, DefaultsWithoutFile)
{
    TempDir dir;
    InstallationSettings s;
    // Without a file Load returns false and the object keeps its defaults, so it can still be
    // used.
    EXPECT_FALSE(s.Load(dir.path()));
    EXPECT_EQ(s.gatewayHost, "sms.quillon.example");
    EXPECT_EQ(s.gatewayPort, 80);
    EXPECT_EQ(s.gatewayDomain, "quillon.example");
    EXPECT_EQ(s.webSiteHost, "www.quillon.example");
    EXPECT_EQ(s.webSitePort, 80);
    EXPECT_EQ(s.makerAddress, "http://www.quillon.example/");
    EXPECT_EQ(s.programAddress, "http://www.quillon.example/quillon/");
}

TEST(InstallationSettingsTest, FileOverridesEveryKey)
{
    TempDir dir;
    // The text mixes spellings on purpose: a comment line, a lower-case section and key, blanks
    // around "=", CR LF endings and a quoted value whose quotes must go.
    writeAll(dir.file("installation.ini"), "; servers of this installation\r\n"
                                           "[installation]\r\n"
                                           "GatewayHost = gw.example.net\r\n"
                                           "gatewayport=8080\r\n"
                                           "GatewayDomain=example.net\r\n"
                                           "WebSiteHost=127.0.0.1\r\n"
                                           "WebSitePort=8081\r\n"
                                           "MakerAddress=https://maker.example.net/\r\n"
                                           "ProgramAddress=\"http://example.net/quillon\"\r\n");
    InstallationSettings s;
    ASSERT_TRUE(s.Load(dir.path()));
    EXPECT_EQ(s.gatewayHost, "gw.example.net");
    EXPECT_EQ(s.gatewayPort, 8080);
    EXPECT_EQ(s.gatewayDomain, "example.net");
    EXPECT_EQ(s.webSiteHost, "127.0.0.1");
    EXPECT_EQ(s.webSitePort, 8081);
    EXPECT_EQ(s.makerAddress, "https://maker.example.net/");
    EXPECT_EQ(s.programAddress, "http://example.net/quillon");

    // The built-in gateway follows the installation.
    const SendSmartProvider p = SendSmartProvider::BuiltIn(s);
    EXPECT_EQ(p.host, "gw.example.net");
    EXPECT_EQ(p.port, 8080);
    EXPECT_EQ(p.link, "https://maker.example.net/");
}

TEST(InstallationSettingsTest, GatewayHostAloneIsItsOwnDomainMarker)
{
    InstallationSettings s;
    // With a host and no GatewayDomain the marker takes the host's value instead of staying at
    // "quillon.example".
    s.ApplyText("[Installation]\nGatewayHost=localhost\n");
    EXPECT_EQ(s.gatewayHost, "localhost");
    EXPECT_EQ(s.gatewayDomain, "localhost");
}

TEST(InstallationSettingsTest, UnusableValuesKeepTheirDefaults)
{
    InstallationSettings s;
    // Refused one by one: a host with a path, port 0, an empty host, port 70000 (above 65535) and
    // two addresses whose scheme is neither http nor https. The valid host under [Other] must not
    // count, since it stands in another section.
    s.ApplyText("[Installation]\n"
                "GatewayHost=evil.example/path?x=\n"
                "GatewayPort=0\n"
                "WebSiteHost=\n"
                "WebSitePort=70000\n"
                "MakerAddress=javascript:alert(1)\n"
                "ProgramAddress=file:///etc/passwd\n"
                "[Other]\nGatewayHost=other.example\n");
    const InstallationSettings defaults;
    EXPECT_EQ(s.gatewayHost, defaults.gatewayHost);
    EXPECT_EQ(s.gatewayPort, 80);
    // A refused host must not become the domain marker, although an accepted one does.
    EXPECT_EQ(s.gatewayDomain, defaults.gatewayDomain);
    EXPECT_EQ(s.webSiteHost, defaults.webSiteHost);
    EXPECT_EQ(s.webSitePort, 80);
    EXPECT_EQ(s.makerAddress, defaults.makerAddress);
    EXPECT_EQ(s.programAddress, defaults.programAddress);

    // Brackets are allowed for an IPv6 literal. A hyphen is fine inside a name but not as its
    // first character.
    EXPECT_TRUE(InstallationSettings::IsValidHost("[::1]"));
    EXPECT_TRUE(InstallationSettings::IsValidHost("sms-1.example.org"));
    EXPECT_FALSE(InstallationSettings::IsValidHost("user@host"));
    EXPECT_FALSE(InstallationSettings::IsValidHost("host name"));
    EXPECT_FALSE(InstallationSettings::IsValidHost("-oProxyCommand"));
}

TEST(PrivateTempDirTest, CreatedForTheUserOnly)
{
    TempDir base;
    // PathUnder creates the folder as well as naming it, and the returned path ends in a slash.
    const std::string dir = PrivateTempDir::PathUnder(base.path());
    ASSERT_EQ(dir, base.path() + "/quillon-" + std::to_string(::getuid()) + "/");
    struct stat st
    {
    };
    // lstat does not follow links, so a link to a folder would fail the directory check below.
    ASSERT_EQ(::lstat(dir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A folder left open to others is closed again.
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    // A second call accepts the existing folder, returns the same path and sets the mode back to
    // 0700.
    EXPECT_EQ(PrivateTempDir::PathUnder(base.path()), dir);
    ASSERT_EQ(::lstat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(PrivateTempDirTest, PlantedLinkInsteadOfTheFolderIsRefused)
{
    TempDir base;
    TempDir elsewhere;
    // No trailing slash here, because symlink has to create the entry itself under this name.
    const std::string name = base.path() + "/quillon-" + std::to_string(::getuid());
    ASSERT_EQ(::symlink(elsewhere.path().c_str(), name.c_str()), 0);
    // The link leads to a real folder, so a check that followed it would find nothing wrong. The
    // empty string is the refusal.
    EXPECT_EQ(PrivateTempDir::PathUnder(base.path()), "");
}

TEST(PrivateTempDirTest, WriteNewFileNeverFollowsOrReplaces)
{
    TempDir dir;
    const std::string target = dir.file("target.txt");
    writeAll(target, "precious");
    const std::string link = dir.file("answer.html");
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);

    // Both an existing link and an existing plain file make the call fail, and the old content
    // must survive each time.
    EXPECT_FALSE(PrivateTempDir::WriteNewFile(link, "answer"));
    EXPECT_EQ(readAll(target), "precious");
    EXPECT_FALSE(PrivateTempDir::WriteNewFile(target, "answer"));
    EXPECT_EQ(readAll(target), "precious");

    const std::string fresh = dir.file("fresh.html");
    // The length 6 counts O, K, CR, LF, the zero byte and x. Writing must not stop at the zero
    // byte.
    ASSERT_TRUE(PrivateTempDir::WriteNewFile(fresh, std::string("OK\r\n\0x", 6)));
    EXPECT_EQ(readAll(fresh), std::string("OK\r\n\0x", 6));
    struct stat st
    {
    };
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Where to look for a phone: absolute device paths only, trimmed, each once; none means "search".
TEST(InstallationSettingsTest, SerialPortsAreAListOfAbsoluteDevicePaths)
{
    // In the second row the repeated /dev/ttyACM0 is dropped and the first one keeps its place. In
    // the third, two relative names are left out without losing the good entry after them.
    const struct
    {
        const char* value;
        std::vector<std::string> ports;
    } cases[] = {
        {"/dev/ttyUSB2", {"/dev/ttyUSB2"}},
        {" /dev/ttyACM0 , /dev/rfcomm0,/dev/ttyACM0 ", {"/dev/ttyACM0", "/dev/rfcomm0"}},
        {"ttyUSB0, ../x, /dev/ttyUSB1", {"/dev/ttyUSB1"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        InstallationSettings s;
        s.ApplyText(std::string("[Installation]\nSerialPorts=") + c.value + "\n");
        EXPECT_EQ(s.serialPorts, c.ports) << c.value;
    }
    // Leaving the key out gives the same empty list as an empty value.
    EXPECT_TRUE(InstallationSettings().serialPorts.empty());
}

} // namespace
} // namespace quillon
