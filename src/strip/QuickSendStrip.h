#pragma once

#include "contact/Contact.h"
#include "phonebook/PhoneBookObserver.h"
#include "strip/AppBarWindow.h"

class QComboBox;
class QLabel;
class QMenu;
class QPushButton;

namespace quillon {

class Options;
class PhoneBook;
class QuickSendHost;
class QuickSendRecipients;
class QuickSendTextEdit;

// The quick-send strip: a one-line bar at the top or the bottom of the screen with the logo, a
// recipient from the phonebook, the message text and the send button. A message sent from it is queued
// by the main window like any other.
class QuickSendStrip : public AppBarWindow, public PhoneBookObserver
{
    Q_OBJECT
public:
    // Texts (string table).
    static constexpr int kEmptyTextText = 32790;
    static constexpr int kNoRecipientText = 36010;
    static constexpr int kSendText = 36011;
    static constexpr int kAlwaysOnTopText = 36012;
    static constexpr int kAutoHideText = 36013;
    static constexpr int kCloseStripText = 36014;
    static constexpr int kShowWindowText = 36015;
    static constexpr int kHideWindowText = 36016;
    static constexpr int kCloseProgramText = 36017;
    // What a screen reader calls the list and the text.
    static constexpr int kRecipientName = 36019;
    static constexpr int kTextName = 36020;
    static constexpr int kCannotConnectText = 31415;
    static constexpr int kInformationAddress = 32862;
    // The error shown when there is no address to open, and when opening it failed.
    static constexpr unsigned kNoAddressError = 2;
    static constexpr unsigned kOpenFailedError = 0x1f;
    // Room around the controls.
    static constexpr int kMargin = 1 + 2;

    QuickSendStrip(QuickSendHost& host, PhoneBook& phoneBook, QWidget* parent = nullptr);
    ~QuickSendStrip() override;

    // "AutoHide", "DefPos" and "AlwaysOnTop" into the bar's state, which is applied.
    void SetStripState(const Options& options);
    // The bar's auto-hide, edge and on-top back into the options.
    void GetStripState(Options& options) const;
    void ArrangeControls();
    void OnPhoneBookChanged() override;

    // Checks the text and the recipient, then queues the message.
    void Send();
    // The context menu as it stands now (rebuilt on each call); owned by the strip.
    QMenu* PrepareMenu();
    const Contact* ChosenContact() const;

    QLabel* logo() const { return m_logo; }
    QComboBox* recipients() const { return m_recipients; }
    QuickSendTextEdit* textEdit() const { return m_text; }
    QPushButton* sendButton() const { return m_send; }

public slots:
    // A strip is closed by its menu or the options, never by Esc.
    void reject() override {}

    // The address the logo opens: string 32862, where "%s" stands for the program's web address.
    std::string InformationAddress() const;

protected:
    void OnAppBarStateChange(bool proposed, int edge) override;
    void OnBarClicked(QPoint local) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Closed by the window manager (a strip that could not dock has a title bar): as "Chiudi DEDEravu".
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    int thickness() const;
    void recolour();
    void showToolTip();
    void openInformation();
    void showMenuAt(const QPoint& globalPos);

    QuickSendHost& m_host;
    PhoneBook& m_phoneBook;
    QuickSendRecipients* m_model = nullptr;
    QLabel* m_logo = nullptr;
    QComboBox* m_recipients = nullptr;
    QuickSendTextEdit* m_text = nullptr;
    QPushButton* m_send = nullptr;
    QMenu* m_menu = nullptr;
    // The chosen contact as it was, to tell it from another one made later at the same address.
    Contact m_chosen;
    const Contact* m_chosenAt = nullptr;
};

} // namespace quillon
