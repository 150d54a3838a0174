#include "shell/options/OptionsDialog.h"

#include "ScriptedChoosers.h"
#include "ScriptedMessageBox.h"
#include "TempDir.h"
#include "WidgetTest.h"
#include "phonebook/PhoneBook.h"
#include "settings/Options.h"
#include "shell/options/ConnectionModeOptionsPage.h"
#include "shell/options/ConnectionOptionsPage.h"
#include "shell/options/DefaultsOptionsPage.h"
#include "shell/options/MessageOptionsPage.h"
#include "shell/options/OptionsPage.h"
#include "shell/options/SenderOptionsPage.h"
#include "shell/options/StripOptionsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace quillon;
using quillon::test::control;
using quillon::test::ScriptedMessageBox;
using quillon::test::TempDir;
using quillon::test::writeAll;

namespace {

Contact contact(std::string nome, std::string numero)
{
    Contact c;
    c.nome = std::move(nome);
    c.intpref = "39";
    c.oppref = "347";
    c.numero = std::move(numero);
    return c;
}

class OptionsDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        writeAll(m_program.file("subjects.txt"), "Ciao!\r\nAvviso: \r\n");
        m_book.AddContact(contact("Zeno", "1111111"));
        m_book.AddContact(contact("Anna", "2222222"));
        m_book.AddContact(contact("Mario", "3333333"));
        m_options.debugLevel = 2;
        m_options.defPos = 2;
        m_options.defaultMessage.header = "Avviso: ";
        m_options.defaultMessage.signature = "a mano";
        m_options.defaultMessage.recipient = contact("Non in rubrica", "9999999");
    }

    OptionsDialog& open()
    {
        m_dialog = std::make_unique<OptionsDialog>(OptionsForm::From(m_options), m_program.path(), m_book,
                                                   m_options.defaultMessage.recipient);
        m_dialog->show();
        return *m_dialog;
    }

    template <typename W> W* on(int page, int id) { return control<W>(*m_dialog->page(page), id); }

    TempDir m_program;
    PhoneBook m_book;
    Options m_options;
    std::unique_ptr<OptionsDialog> m_dialog;
};

} // namespace

TEST_F(OptionsDialogTest, EightPagesInOrderWithOkAndAnnullaOnly)
{
    OptionsDialog& dialog = open();
    EXPECT_EQ(dialog.windowTitle(), "Configurazione");
    const QStringList titles = {"Mittente",
                                "Messaggio",
                                "Vari",
                                "DEDEravu",
                                "Valori predefiniti",
                                "Connessione",
                                "Modalità di connessione",
                                "Effetti sonori"};
    ASSERT_EQ(dialog.tabs()->count(), titles.size());
    for (int i = 0; i < titles.size(); ++i)
        EXPECT_EQ(dialog.tabs()->tabText(i), titles[i]);
    const QList<QPushButton*> buttons = dialog.findChild<QDialogButtonBox*>()->findChildren<QPushButton*>();
    QStringList texts;
    for (const QPushButton* b : buttons)
        texts << b->text().remove('&');
    texts.sort();
    EXPECT_EQ(texts, QStringList({"Annulla", "OK"}));
}

TEST_F(OptionsDialogTest, SenderNameLimitFollowsEveryChange)
{
    open();
    auto* name = on<QLineEdit>(OptionsDialog::kSenderPage, SenderOptionsPage::kNameField);
    const struct
    {
        const char* typed;
        const char* kept;
    } cases[] = {{"+3934712345678", "+393471234567"}, {"Pizzeria Roma", "Pizzeria Ro"}};
    for (const auto& c : cases) {
        name->clear();
        QTest::keyClicks(name, QString::fromUtf8(c.typed));
        EXPECT_EQ(name->text(), c.kept);
        EXPECT_EQ(m_dialog->Form().senderName, c.kept);
    }
    // An international number of 12 that gains a letter becomes a name, cut to 11 at once.
    name->setText(QStringLiteral("+39347123456"));
    name->setCursorPosition(12);
    QTest::keyClicks(name, QStringLiteral("x"));
    EXPECT_EQ(name->text(), "+3934712345");
    for (auto [id, length] :
         {std::pair{SenderOptionsPage::kIntPrefField, 4}, std::pair{SenderOptionsPage::kOpPrefField, 5},
          std::pair{SenderOptionsPage::kNumberField, 10}})
        EXPECT_EQ(on<QLineEdit>(OptionsDialog::kSenderPage, id)->maxLength(), length);
}

TEST_F(OptionsDialogTest, DebugBoxesStripPositionAndProxyFieldsKeepTheirRules)
{
    m_options.sendJustConnected = true;
    m_options.autoDisconnect = false;
    m_options.useDefault = false;
    m_options.useProxy = 0;
    open();

    // "DebugLevel" 2: both ticked; unticking the first unticks the second; OK gives 0.
    auto* debug = on<QCheckBox>(OptionsDialog::kConnectionPage, ConnectionOptionsPage::kDebugBox);
    auto* detailed = on<QCheckBox>(OptionsDialog::kConnectionPage, ConnectionOptionsPage::kDetailedDebugBox);
    EXPECT_TRUE(debug->isChecked());
    EXPECT_TRUE(detailed->isChecked());
    debug->click();
    EXPECT_FALSE(detailed->isChecked());
    EXPECT_FALSE(detailed->isEnabled());
    EXPECT_EQ(m_dialog->Form().debugLevel, 0);
    debug->click();
    EXPECT_EQ(m_dialog->Form().debugLevel, 1);

    // Sending by the clock only without "only when connected"; the time only with disconnecting.
    auto* useTimer = on<QCheckBox>(OptionsDialog::kConnectionPage, ConnectionOptionsPage::kUseTimerBox);
    auto* timeout = on<QLineEdit>(OptionsDialog::kConnectionPage, ConnectionOptionsPage::kTimeoutField);
    EXPECT_FALSE(useTimer->isEnabled());
    on<QCheckBox>(OptionsDialog::kConnectionPage, ConnectionOptionsPage::kSendJustConnectedBox)->click();
    EXPECT_TRUE(useTimer->isEnabled());
    EXPECT_FALSE(timeout->isEnabled());
    on<QCheckBox>(OptionsDialog::kConnectionPage, ConnectionOptionsPage::kAutoDisconnectBox)->click();
    EXPECT_TRUE(timeout->isEnabled());

    // "DefPos" 2: neither radio; kept until one is clicked.
    auto* top = on<QRadioButton>(OptionsDialog::kStripPage, StripOptionsPage::kTopRadio);
    auto* bottom = on<QRadioButton>(OptionsDialog::kStripPage, StripOptionsPage::kBottomRadio);
    EXPECT_FALSE(top->isChecked());
    EXPECT_FALSE(bottom->isChecked());
    EXPECT_EQ(m_dialog->Form().defPos, 2);
    bottom->click();
    EXPECT_EQ(m_dialog->Form().defPos, 3);
    top->click();
    EXPECT_EQ(m_dialog->Form().defPos, 1);

    // Proxy fields: only without the system's settings and with "Utilizza proxy".
    auto* useDefault =
        on<QCheckBox>(OptionsDialog::kConnectionModePage, ConnectionModeOptionsPage::kUseDefaultBox);
    auto* direct =
        on<QRadioButton>(OptionsDialog::kConnectionModePage, ConnectionModeOptionsPage::kDirectRadio);
    auto* proxy =
        on<QRadioButton>(OptionsDialog::kConnectionModePage, ConnectionModeOptionsPage::kProxyRadio);
    auto* address =
        on<QLineEdit>(OptionsDialog::kConnectionModePage, ConnectionModeOptionsPage::kProxyAddressField);
    auto* port =
        on<QLineEdit>(OptionsDialog::kConnectionModePage, ConnectionModeOptionsPage::kProxyPortField);
    EXPECT_TRUE(direct->isChecked());
    EXPECT_FALSE(address->isEnabled());
    proxy->click();
    EXPECT_TRUE(address->isEnabled());
    EXPECT_TRUE(port->isEnabled());
    useDefault->click();
    EXPECT_FALSE(proxy->isEnabled());
    EXPECT_FALSE(address->isEnabled());
    EXPECT_FALSE(port->isEnabled());
    // The port takes digits only.
    useDefault->click();
    port->clear();
    QTest::keyClicks(port, QStringLiteral("3a1-28"));
    EXPECT_EQ(port->text(), "3128");
    const OptionsForm form = m_dialog->Form();
    EXPECT_EQ(form.useProxy, 1);
    EXPECT_EQ(form.proxyPort, 3128);
    EXPECT_FALSE(form.useDefault);
}

TEST_F(OptionsDialogTest, DefaultsComeFromTheProgramFilesAndThePhonebook)
{
    open();
    auto* header = on<QComboBox>(OptionsDialog::kDefaultsPage, DefaultsOptionsPage::kHeaderBox);
    ASSERT_EQ(header->count(), 3);
    EXPECT_EQ(header->itemText(0), "");
    EXPECT_EQ(header->itemText(1), "Ciao!");
    EXPECT_EQ(header->currentText(), "Avviso: ");
    // No signatures file: the empty entry alone; the typed text is kept.
    auto* signature = on<QComboBox>(OptionsDialog::kDefaultsPage, DefaultsOptionsPage::kSignatureBox);
    EXPECT_EQ(signature->count(), 1);
    EXPECT_EQ(signature->currentText(), "a mano");

    // The default recipient is not in the phonebook: no choice, and OK empties it.
    auto* recipient = on<QComboBox>(OptionsDialog::kDefaultsPage, DefaultsOptionsPage::kRecipientBox);
    ASSERT_EQ(recipient->count(), 3);
    EXPECT_TRUE(recipient->itemText(0).startsWith("Anna"));
    EXPECT_TRUE(recipient->itemText(2).startsWith("Zeno"));
    EXPECT_EQ(recipient->currentIndex(), -1);
    EXPECT_FALSE(m_dialog->Form().defaultRecipient.has_value());
    recipient->setCurrentIndex(1);
    ASSERT_TRUE(m_dialog->Form().defaultRecipient.has_value());
    EXPECT_EQ(m_dialog->Form().defaultRecipient->nome, "Mario");
    EXPECT_EQ(m_dialog->Form().defaultRecipient->numero, "3333333");
}

TEST_F(OptionsDialogTest, AColourButtonOpensTheChooserOnItsColourAndTakesThePick)
{
    m_options.color2 = 0x000000FF; // red, as 0x00BBGGRR
    open();
    test::ScriptedChoosers choosers;
    auto* button = on<QPushButton>(OptionsDialog::kMessagePage, MessageOptionsPage::kColor2Button);
    choosers.pickedColour = std::nullopt;
    button->click();
    EXPECT_EQ(choosers.openedOnColour, QColor(255, 0, 0));
    EXPECT_EQ(m_dialog->Form().color2, 0x000000FFu) << "cancelled: unchanged";
    choosers.pickedColour = QColor(0, 128, 255);
    button->click();
    EXPECT_EQ(m_dialog->Form().color2, 0x00FF8000u);
}

TEST_F(OptionsDialogTest, AFieldThatIsNotAWholeNumberKeepsItsPageOpen)
{
    OptionsDialog& dialog = open();
    dialog.tabs()->setCurrentIndex(OptionsDialog::kConnectionPage);
    auto* timeout = on<QLineEdit>(OptionsDialog::kConnectionPage, ConnectionOptionsPage::kTimeoutField);
    timeout->setText(QStringLiteral("dieci"));

    ScriptedMessageBox boxes;
    boxes.expect("Immettere un numero intero.");
    dialog.tabs()->setCurrentIndex(OptionsDialog::kSoundPage);
    boxes.verify();
    EXPECT_EQ(dialog.tabs()->currentIndex(), OptionsDialog::kConnectionPage);

    boxes.expect("Immettere un numero intero.");
    dialog.accept();
    boxes.verify();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);

    timeout->setText(QStringLiteral("90"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Form().timeout, 90);
}

TEST_F(OptionsDialogTest, Screenshots)
{
    m_options.defPos = 1;
    m_options.useDefault = false;
    m_options.useProxy = 1;
    m_options.proxyAddress = "proxy.example.org";
    OptionsDialog& dialog = open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const char* names[] = {"sender",   "message",    "general",         "strip",
                           "defaults", "connection", "connection_mode", "sound"};
    for (int i = 0; i < dialog.tabs()->count(); ++i) {
        dialog.tabs()->setCurrentIndex(i);
        test::saveScreenshot(&dialog, QStringLiteral("options_%1").arg(QString::fromLatin1(names[i])));
    }
}
