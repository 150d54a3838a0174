#include "compose/ComposePage.h"
#include "compose/MessageTextEdit.h"
#include "queue/QueuePage.h"
#include "queue/QueueTree.h"
#include "queue/SendWorker.h"
#include "settings/Credentials.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowModel.h"
#include "widgets/CommandIds.h"

#include "GatewaySim.h"
#include "ScriptedMessageBox.h"
#include "TempDir.h"
#include "TestCertificates.h"
#include "TestInstallation.h"
#include "WidgetTest.h"
#include "widgets/UiText.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

using namespace quillon;
using test::ScriptedMessageBox;
using test::TempDir;
using test::waitUntil;
using test::writeAll;
using Kind = QueueView::Item::Kind;

namespace {

// A program folder with described services: one JSON service on the simulator over HTTPS, and one whose
// description is broken; the user's own folder has one more.
class WebServiceMainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_gateway.start());
        test::writeInstallation(m_program, m_gateway);
        ASSERT_TRUE(TestCertificates::Make(m_certs.path(), TestCertificates::Kind::Good));
        m_sim.addAccount("mario", "chiave");
        ASSERT_TRUE(m_sim.startTls(m_certs.file(TestCertificates::kServerCertFile),
                                   m_certs.file(TestCertificates::kServerKeyFile)));
        std::filesystem::create_directories(m_program.file("gestori"));
        std::filesystem::create_directories(m_data.file("gestori"));
        writeAll(m_program.file("gestori/json.ini"),
                 "[service]\nname=Servizio JSON\nurl=https://127.0.0.1:" + std::to_string(m_sim.port()) +
                     "/api/json/messages\nca_file=" + m_certs.file(TestCertificates::kCaFile) +
                     "\njson={\"to\":\"<recipient>\",\"text\":\"<text>\"}\njoins=1\n[headers]\n"
                     "Authorization=Bearer <password>\n[answer]\nsuccess_status=201\nreason_json=message\n"
                     "id_json=id\n");
        writeAll(m_program.file("gestori/rotto.ini"),
                 "[service]\nname=Rotto\nurl=https://h/x\ncolore=rosso\n");
        writeAll(m_data.file("gestori/mio.ini"), "[service]\nname=Il mio\nurl=https://mio.example.net/x\n");
        writeAll(m_data.file("options.ini"),
                 std::string(test::kQuietOptions) + "provider=\"Servizio JSON\"\n");
    }

    std::unique_ptr<MainWindow> start()
    {
        auto window = std::make_unique<MainWindow>(test::startIn(m_program, m_data));
        EXPECT_TRUE(window->Initialize());
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }

    GatewaySim m_gateway;
    GatewaySim m_sim;
    TempDir m_certs;
    TempDir m_program;
    TempDir m_data;
};

TEST_F(WebServiceMainWindowTest, ABrokenDescriptionIsNamedAtStartUpAndTheOthersAreOffered)
{
    ScriptedMessageBox boxes;
    boxes.expect(m_program.file("gestori/rotto.ini") + ", riga 4, chiave \"colore\": chiave sconosciuta");
    auto window = start();
    boxes.verify();
    std::vector<std::string> names;
    for (const DeliveryRoute* route : window->model().routes().Routes())
        names.push_back(route->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"Marrowby", "Modem GSM", "ModemManager",
                                               "Telefono (KDE Connect)", "Il mio", "Servizio JSON"}));
    EXPECT_EQ(window->model().currentRoute()->Name(), "Servizio JSON");
}

// The whole road of a message through a described service: composed, queued, sent over HTTPS, archived
// with the service's id in its lines.
TEST_F(WebServiceMainWindowTest, AMessageGoesThroughTheServiceAndKeepsItsId)
{
    ScriptedMessageBox boxes;
    boxes.expect("rotto.ini");
    ASSERT_TRUE(Credentials(m_data.path()).SaveCredentials("Servizio JSON", "mario", "chiave"));
    auto window = start();

    ASSERT_TRUE(test::queueToFranco(*window, QString::fromUtf8("Cena alle 8? Porta \"il vino\" (10 €)")));

    window->SetActivePage(MainWindow::kQueuePage);
    QueuePage* page = window->queuePage();
    QueueTree* tree = page->tree();
    const QAbstractItemModel* rows = tree->model();
    QTest::mouseClick(page->findChild<QPushButton*>(ui::controlName(QueuePage::kSendNowButton)),
                      Qt::LeftButton);
    const QModelIndex sentFolder = tree->folderIndex(Kind::SentFolder);
    ASSERT_TRUE(waitUntil([&] { return rows->rowCount(sentFolder) == 1; }, 20000));
    page->worker().Wait();
    boxes.verify();

    ASSERT_EQ(m_sim.messages().size(), 1u);
    const GatewaySim::Message m = m_sim.messages()[0];
    EXPECT_EQ(m.body,
              "{\"to\":\"+393205550001\",\"text\":\"Cena alle 8? Porta \\\"il vino\\\" (10 \xE2\x82\xAC)\"}");
    EXPECT_EQ(m.header("Authorization"), "Bearer chiave");
    EXPECT_TRUE(m_gateway.messages().empty()) << "nothing went to the built-in gateway";

    const QModelIndex sent = rows->index(0, 0, sentFolder);
    tree->setExpanded(sent, true);
    ASSERT_TRUE(waitUntil([&] { return rows->rowCount(sent) == 7; }));
    EXPECT_EQ(rows->index(6, 0, sent).data().toString(), QStringLiteral("Identificativo: J1"));
}

} // namespace
