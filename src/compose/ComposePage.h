#pragma once

#include "delivery/RouteCapabilities.h"

#include "contact/MobileNumber.h"
#include "message/SmsRecord.h"
#include "widgets/CommandIds.h"
#include "widgets/CommandTarget.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTimeEdit;

namespace quillon {

class ComposeTextTools;
class ContactListView;
class PhoneBookListCommands;
class GatewayProvider;
class CommandMenus;
class DeliveryRoute;
class MessageTextEdit;
class Options;
class PhoneBook;
class SoundPlayer;
struct SmsCounters;

// What the compose page works with; nothing is owned, everything outlives the page.
struct ComposePageSetup
{
    // The record the page edits and new messages start from.
    SmsRecord& templateMessage;
    Options& options;
    const GatewayProvider& provider;
    PhoneBook& phoneBook;
    // The status bar's counters, and how to show them once changed.
    SmsCounters& counters;
    std::function<void()> showCounters;
    std::string programFolder; // Windows-1252: the header, signature and abbreviation lists
    std::string dataFolder;    // Windows-1252: the templates
    // The main menu: "&Modifica" is the text's context menu, "M&odelli" holds the templates. May be null.
    CommandMenus* menu = nullptr;
    // The beep after queueing; null: none.
    SoundPlayer* sound = nullptr;
    // Fills the record's gateway login, asking for it when none is stored; false when cancelled.
    std::function<bool(SmsRecord&)> ensureLogin;
    // Adds the records to the queue (saved once); true when they were queued.
    std::function<bool(const std::vector<SmsRecord>&)> queueMessages;
    // The route new messages go through (the option "provider"); its capabilities rule the counters,
    // the colours and the checks. Unset: the provider above.
    std::function<const DeliveryRoute*()> currentRoute;
};

// The first page of the main window, "Composizione messaggi" (dialog 102): the message being
// written, cut into coloured parts as it is typed, its header and signature, its recipients (phonebook
// contacts or one number typed in), flash, a copy to the sender and a sending time; and the command
// that queues one message per recipient.
class ComposePage : public QWidget, public CommandTarget
{
    Q_OBJECT
public:
    static constexpr int kDialogId = 102;
    static constexpr int kHeader = 1020;
    static constexpr int kText = 1004;
    static constexpr int kSignature = 1134;
    static constexpr int kFlash = 1116;
    static constexpr int kScheduleFrame = 1209;
    static constexpr int kSchedule = 1117;
    static constexpr int kDate = 1208;
    static constexpr int kTime = 1207;
    static constexpr int kQueueButton = 1010;
    static constexpr int kList = 1024;
    static constexpr int kTemporaryOn = 1069;
    static constexpr int kTemporaryName = 1073;
    static constexpr int kTemporaryIntpref = 1070;
    static constexpr int kTemporaryOppref = 1071;
    static constexpr int kTemporaryNumero = 1072;
    static constexpr int kCopyToSender = 1133;

    static constexpr int kIntprefMax = 3;
    static constexpr int kOpprefMax = 5;
    static constexpr int kNumeroMax = 10;
    // How much of a header or signature preview is shown: its end.
    static constexpr int kPreviewLength = 80;

    // The signature preview when there is no signature.
    static constexpr int kNoSignatureText = 32812;

    // Opens the page: lists filled, the template's recipient selected, the fields loaded.
    explicit ComposePage(ComposePageSetup setup, QWidget* parent = nullptr);
    ~ComposePage() override;

    // The page became the active one: the fields are reloaded from the template (recounting when that
    // changed the text, header or signature).
    void Activate();
    // The time the scheduling pickers propose when the user ticks them: the first five-minute mark after
    // now (local and UTC marks coincide: zones differ by whole quarter hours).
    static int32_t NextScheduleProposal(int32_t now);
    // After the options dialog's OK: the header and signature from the template again, the
    // copy-to-sender box when its option changed, the template's recipient selected when it is a new
    // default, and the counters and colours with the new splitting and colours.
    void FollowOptions(bool newDefaultRecipient);
    // Takes the text into the template, recomputes the counters and the colours and shows them.
    void Recount();
    // Loads a record into the page (the queue page's edit commands).
    void LoadMessage(const SmsRecord& record);
    // The queue command (button, "Accoda il messaggio", F2). True when messages were queued.
    bool QueueMessage();

    bool HandleCommand(int id) override;

    // The previews shown as tooltips of the header and signature fields (their last 80 characters).
    std::string HeaderPreview() const;
    std::string SignaturePreview() const;

    // 0 when no sending time is set.
    int32_t ScheduledTime() const { return m_scheduledTime; }
    const MobileNumber& TemporaryRecipient() const { return m_temporary; }

    MessageTextEdit* textEdit() const { return m_text; }
    ContactListView* list() const { return m_list; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RouteCapabilities routeCapabilities() const;
    std::string routeName() const;
    void buildControls();
    void fillLists();
    // Fields from the template (and the page's own state); true when the text, header or signature
    // shown changed.
    bool loadFields();
    // Fields into the template and the page's own state.
    void saveFields();
    void enableTemporary();
    void setScheduleFromPickers();
    void setPickers(int32_t time);
    void onSelectionMoved();
    void showContextMenu(const QPoint& globalPos);
    void updatePasteEnabled();
    void keepListSelection();
    void restoreListSelection();
    void setTemporaryFields(const MobileNumber& number);
    MobileNumber temporaryFromFields() const;
    std::string preview(const std::string& tmpl) const;

    ComposePageSetup m_setup;
    SmsRecord& m_templ;
    std::unique_ptr<ComposeTextTools> m_tools;

    QComboBox* m_header = nullptr;
    MessageTextEdit* m_text = nullptr;
    QComboBox* m_signature = nullptr;
    QCheckBox* m_flash = nullptr;
    QCheckBox* m_schedule = nullptr;
    QDateEdit* m_date = nullptr;
    QTimeEdit* m_time = nullptr;
    QPushButton* m_queueButton = nullptr;
    ContactListView* m_list = nullptr;
    PhoneBookListCommands* m_listCommands = nullptr;
    QCheckBox* m_temporaryOn = nullptr;
    QLineEdit* m_temporaryName = nullptr;
    QLineEdit* m_temporaryIntpref = nullptr;
    QLineEdit* m_temporaryOppref = nullptr;
    QLineEdit* m_temporaryNumero = nullptr;
    QCheckBox* m_copyToSender = nullptr;

    // The option "SendCopyToSender" as the copy box last took it.
    bool m_copyOption = false;
    MobileNumber m_temporary;
    int32_t m_scheduledTime = 0;
    // A loaded message sets the schedule box: its own time stays in the pickers.
    bool m_loadingSchedule = false;
    // Set while the page itself fills fields, so that their change reports do not recount.
    bool m_loading = false;
    // The selected contacts, kept so that a rebuild of the list (after a phonebook change) selects them
    // again.
    std::vector<Contact> m_keptSelection;
    bool m_restoringSelection = false;
};

} // namespace quillon
