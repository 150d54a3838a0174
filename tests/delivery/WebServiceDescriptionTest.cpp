#include "delivery/web/WebServiceCatalog.h"
#include "delivery/web/WebServiceDescriptionReader.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quillon {
namespace {

using test::TempDir;
using test::writeAll;

const char* const kJsonService = R"([service]
name=Servizio JSON
comment=Un servizio di prova
link=https://www.example.net/
url=https://api.example.net:8443/v1/messages
method=POST
json={"to":"<recipient>","text":"<text>","sender":"<sender>"}
joins=1

[headers]
Authorization=Bearer <password>

[answer]
success_status=201
reason_json=message
id_json=id
later_status=429,503
)";

TEST(WebServiceDescription, AWholeDescriptionIsRead)
{
    const auto result = WebServiceDescriptionReader::Read(kJsonService, "/etc/quillon/gestori/json.ini");
    ASSERT_TRUE(result.problems.empty()) << result.problems.front().Text();
    ASSERT_TRUE(result.description);
    const WebServiceDescription& d = *result.description;
    EXPECT_EQ(d.name, "Servizio JSON");
    EXPECT_EQ(d.comment, "Un servizio di prova");
    EXPECT_EQ(d.link, "https://www.example.net/");
    EXPECT_EQ(d.scheme, "https");
    EXPECT_EQ(d.host, "api.example.net");
    EXPECT_EQ(d.port, 8443);
    EXPECT_EQ(d.method, WebServiceDescription::Method::Post);
    EXPECT_EQ(d.body, WebServiceDescription::Body::Json);
    EXPECT_TRUE(d.joins);
    EXPECT_TRUE(d.needsLogin); // the key is the password
    ASSERT_EQ(d.headers.size(), 1u);
    EXPECT_EQ(d.headers[0].first, "Authorization");
    ASSERT_EQ(d.successStatus.size(), 1u);
    EXPECT_TRUE(d.successStatus[0].Contains(201));
    EXPECT_FALSE(d.successStatus[0].Contains(200));
    EXPECT_EQ(d.laterStatus.size(), 2u);
    EXPECT_EQ(d.idJson, "id");
}

struct Broken
{
    const char* what;
    const char* text;
    int line;
    const char* key;
};

class BrokenDescription : public ::testing::TestWithParam<Broken>
{
};

TEST_P(BrokenDescription, NamesItsLineAndKeyAndGivesNoService)
{
    const Broken& b = GetParam();
    const auto result = WebServiceDescriptionReader::Read(b.text, "/home/u/gestori/rotto.ini");
    EXPECT_FALSE(result.description) << b.what;
    ASSERT_EQ(result.problems.size(), 1u) << b.what;
    const DescriptionProblem& p = result.problems.front();
    EXPECT_EQ(p.line, b.line) << b.what;
    EXPECT_EQ(p.key, b.key) << b.what;
    EXPECT_EQ(p.file, "/home/u/gestori/rotto.ini");
    EXPECT_NE(p.Text().find("rotto.ini, riga " + std::to_string(b.line)), std::string::npos) << p.Text();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BrokenDescription,
    ::testing::Values(
        Broken{"unknown key", "[service]\nname=A\nurl=https://h/x\ncolour=red\n", 4, "colour"},
        Broken{"bad address", "[service]\nname=A\nurl=ftp://h/x\n", 3, "url"},
        Broken{"credentials in the address", "[service]\nname=A\nurl=https://u:p@h/x\n", 3, "url"},
        Broken{"plain http elsewhere", "[service]\nname=A\nurl=http://sms.example.net/x\n", 3, "url"},
        Broken{"unknown placeholder", "[service]\nname=A\nurl=https://h/x\n[form]\nto=<numero>\n", 5, "to"},
        Broken{"JSON not JSON once filled", "[service]\nname=A\nurl=https://h/x\njson={\"text\":<text>}\n", 4,
               "json"},
        Broken{"missing address", "[service]\nname=A\n", 1, "url"},
        Broken{"bad method", "[service]\nname=A\nurl=https://h/x\nmethod=PUT\n", 4, "method"},
        Broken{"GET with a body", "[service]\nname=A\nurl=https://h/x\nmethod=GET\n[form]\ntext=<text>\n", 6,
               "text"},
        Broken{"bad status list", "[service]\nname=A\nurl=https://h/x\n[answer]\nsuccess_status=2xx\n", 5,
               "success_status"},
        Broken{"bad pattern", "[service]\nname=A\nurl=https://h/x\n[answer]\nid_pattern=OK (\n", 5,
               "id_pattern"},
        Broken{"bad JSON path", "[service]\nname=A\nurl=https://h/x\n[answer]\nid_json=a..b\n", 5, "id_json"},
        Broken{"unknown section", "[service]\nname=A\nurl=https://h/x\n[risposta]\n", 4, ""},
        Broken{"a line without =", "[service]\nname=A\nurl=https://h/x\njust words\n", 4, ""},
        Broken{"a header the program sets", "[service]\nname=A\nurl=https://h/x\n[headers]\nHost=evil\n", 5,
               "Host"},
        Broken{"a missing authority file", "[service]\nname=A\nurl=https://h/x\nca_file=nowhere.pem\n", 4,
               "ca_file"},
        Broken{"a repeated key", "[service]\nname=A\nurl=https://h/x\nname=B\n", 4, "name"}));

TEST(WebServiceDescription, PlainHttpIsAllowedToThisMachineAndWhenTheFileSaysSo)
{
    for (const char* url : {"http://127.0.0.1:8080/x", "http://localhost/x", "http://[::1]:9/x"}) {
        const auto r =
            WebServiceDescriptionReader::Read(std::string("[service]\nname=A\nurl=") + url, "a.ini");
        ASSERT_TRUE(r.description) << url;
        EXPECT_FALSE(r.description->insecureHttp) << url;
    }
    const auto refused =
        WebServiceDescriptionReader::Read("[service]\nname=A\nurl=http://127.evil.net/x", "a.ini");
    EXPECT_FALSE(refused.description);
    const auto allowed = WebServiceDescriptionReader::Read(
        "[service]\nname=A\nurl=http://sms.example.net/x\ninsecure_http=1", "a.ini");
    ASSERT_TRUE(allowed.description);
    EXPECT_TRUE(allowed.description->insecureHttp);
}

TEST(WebServiceDescription, ARelativeAuthorityFileIsTakenFromTheDescriptionsFolder)
{
    TempDir dir;
    writeAll(dir.file("ca.pem"), "x");
    const auto r = WebServiceDescriptionReader::Read("[service]\nname=A\nurl=https://h/x\nca_file=ca.pem",
                                                     dir.file("a.ini"));
    ASSERT_TRUE(r.description);
    EXPECT_EQ(r.description->caFile, dir.file("ca.pem"));
}

TEST(WebServiceCatalog, TheUsersOwnDescriptionWinsAndABrokenOneLeavesTheOthers)
{
    TempDir program, data;
    const std::string shared = program.path() + "/gestori";
    const std::string own = data.path() + "/gestori";
    std::filesystem::create_directories(shared + "/esempi");
    std::filesystem::create_directories(own);
    writeAll(shared + "/a.ini", "[service]\nname=Uno\ncomment=condiviso\nurl=https://a/x\n");
    writeAll(shared + "/b.ini", "[service]\nname=Due\nurl=https://b/x\n");
    writeAll(shared + "/c.ini", "[service]\nname=Tre\nurl=https://c/x\nmethod=FETCH\n");
    writeAll(shared + "/gateway.ini", "[service]\nname=marrowby\nurl=https://d/x\n");
    writeAll(shared + "/esempi/e.ini", "[service]\nname=Esempio\nurl=https://e/x\n");
    writeAll(shared + "/note.txt", "not a description");
    writeAll(own + "/mio.ini", "[service]\nname=UNO\ncomment=mio\nurl=https://mio/x\n");

    const auto result = WebServiceCatalog::Load(program.path(), data.path(), {"Marrowby"});
    ASSERT_EQ(result.services.size(), 2u);
    EXPECT_EQ(result.services[0].name, "Due");
    EXPECT_EQ(result.services[1].name, "UNO");
    EXPECT_EQ(result.services[1].comment, "mio");
    ASSERT_EQ(result.problems.size(), 2u);
    EXPECT_EQ(result.problems[0].file, shared + "/c.ini");
    EXPECT_EQ(result.problems[0].line, 4);
    EXPECT_EQ(result.problems[1].file, shared + "/gateway.ini");
    EXPECT_EQ(result.problems[1].key, "name");
}

} // namespace
} // namespace quillon

namespace quillon {
namespace {

TEST(WebServiceCatalog, TheInstalledExamplesAreSoundDescriptionsOfTheThreeShapes)
{
    const auto result = WebServiceCatalog::LoadFolder(std::string(QUILLON_RESOURCES_DIR) + "/gestori/esempi");
    for (const DescriptionProblem& p : result.problems)
        ADD_FAILURE() << p.Text();
    ASSERT_EQ(result.services.size(), 3u);
    using D = WebServiceDescription;
    const D& json = result.services[0];
    const D& form = result.services[1];
    const D& query = result.services[2];
    EXPECT_EQ(json.body, D::Body::Json);
    EXPECT_EQ(form.body, D::Body::Form);
    EXPECT_EQ(form.auth, D::Auth::Basic);
    EXPECT_EQ(query.method, D::Method::Get);
    EXPECT_EQ(query.encoding, D::Encoding::Windows1252);
    for (const D& d : result.services) {
        EXPECT_TRUE(d.needsLogin) << d.name;
        EXPECT_EQ(d.scheme, "https") << d.name;
        EXPECT_EQ(d.host.find("example."), d.host.find('.') + 1) << d.name; // no real company
    }
}

} // namespace
} // namespace quillon
