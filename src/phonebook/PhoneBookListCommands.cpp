/*
 * Runs the contact commands for one list view, whatever they were started from: the Delete key,
 * the double click and the context menu all become command ids that go through HandleCommand. What
 * to act on comes from the view's selection, and the changes are made in the phonebook, with
 * FindNode leading from the contact pointer the view gives to the phonebook's own node. Questions
 * and errors appear over the dialog parent, and a command with no selection to work on says so and
 * stops.
 */
#include "phonebook/PhoneBookListCommands.h"
#include "widgets/CommandIds.h"

#include "common/MessageBox.h"
#include "common/StringTable.h"
#include "phonebook/ContactDialog.h"
#include "phonebook/ContactListView.h"
#include "phonebook/ContactSearchCommand.h"
#include "phonebook/PhoneBook.h"
#include "phonebook/PhoneBookTexts.h"
#include "widgets/UiText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

#include <memory>

namespace quillon {

namespace {

// Puts the number into the text's placeholder, so 3 contacts show as "3" in the question.
std::string withNumber(int textId, size_t number)
{
    return StringTable::filled(textId, {std::to_string(number)});
}

void showNoSelection()
{
    MessageBox::ask(PhoneBookTexts::kNoContactSelected, kTitleErrore, MessageBox::Icon::Error,
                    MessageBox::Buttons::Ok);
}

} // namespace

// The list becomes the QObject parent and deletes this object with itself, so the reference to the
// list does not outlive it. The phonebook has no such tie and must live at least as long.
PhoneBookListCommands::PhoneBookListCommands(PhoneBook& phoneBook, ContactListView& list,
                                             QWidget* dialogParent)
    : QObject(&list), m_phoneBook(phoneBook), m_list(list), m_parent(dialogParent)
{
    connect(&m_list, &ContactListView::deletePressed, this,
            [this] { HandleCommand(CommandId::kDeleteContacts); });
    connect(&m_list, &QAbstractItemView::doubleClicked, this,
            [this] { HandleCommand(CommandId::kEditContact); });
    // Qt emits customContextMenuRequested only under this policy; with the default one the
    // connection below would stay silent.
    m_list.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&m_list, &QWidget::customContextMenuRequested, this, &PhoneBookListCommands::ShowContextMenu);
}

// True means the id belongs to this class, not that something was changed: a cancelled dialog or a
// missing selection also returns true. False leaves the id to the caller.
bool PhoneBookListCommands::HandleCommand(int id)
{
    switch (id) {
    case CommandId::kAddContact:
        AddContact();
        return true;
    case CommandId::kEditContact:
        EditContact();
        return true;
    case CommandId::kDeleteContacts:
        DeleteSelected();
        return true;
    case CommandId::kCopyNumber:
        CopyNumber(false);
        return true;
    case CommandId::kCopyFullNumber:
        CopyNumber(true);
        return true;
    case CommandId::kSelectAllContacts:
        m_list.selectAll();
        return true;
    case CommandId::kEmptyPhoneBook:
        DeleteAll();
        return true;
    case CommandId::kSearchContacts:
        RunContactSearch(m_parent, m_list);
        return true;
    case CommandId::kFindDuplicates:
        RunDuplicateSearch(m_parent, m_phoneBook, m_list);
        return true;
    case CommandId::kPhoneBookInformation:
        ShowInformation();
        return true;
    default:
        return false;
    }
}

void PhoneBookListCommands::AddContact()
{
    // The dialog starts from a fresh contact and returns none when cancelled, so the phonebook is
    // touched only after the user confirms.
    if (const std::optional<Contact> added =
            ContactDialog::Ask(m_parent, QStringLiteral("Aggiungi un contatto"), ContactDialog::NewContact()))
        m_phoneBook.AddContact(*added);
}

void PhoneBookListCommands::EditContact()
{
    // Starting from -1 finds the first selected row. With several rows selected only that contact
    // is edited, and a null contact stands for no selection.
    const Contact* contact = m_list.GetContactAt(m_list.NextSelectedRow(-1));
    if (!contact) {
        showNoSelection();
        return;
    }
    m_phoneBook.EditContact(m_phoneBook.FindNode(contact));
}

void PhoneBookListCommands::DeleteSelected()
{
    // Taken as a separate vector before anything is removed, so the loop below does not walk a
    // selection that changes under it.
    const std::vector<const Contact*> contacts = m_list.SelectedContacts();
    if (contacts.empty()) {
        showNoSelection();
        return;
    }
    // The count in the question is the number of selected contacts, and an answer other than Yes
    // leaves before the notifications are suspended.
    if (MessageBox::ask(withNumber(PhoneBookTexts::kConfirmDeleteContacts, contacts.size()), kTitleAttenzione,
                        MessageBox::Icon::None, MessageBox::Buttons::YesNo) != MessageBox::Answer::Yes)
        return;
    // One rebuild for the lot.
    m_phoneBook.SuspendNotifications();
    // Each contact is looked up just before its own removal, and its pointer is not used again
    // afterwards.
    for (const Contact* contact : contacts)
        m_phoneBook.RemoveAt(m_phoneBook.FindNode(contact));
    // The selected contacts are gone from the phonebook by now, so the selection is dropped before
    // the resume lets the views react.
    m_list.DeselectAll();
    // Has to be reached on each path after the suspend: a return added in between would leave the
    // views without updates.
    m_phoneBook.ResumeNotifications();
}

void PhoneBookListCommands::DeleteAll()
{
    // Counts the whole phonebook, not the selection.
    if (MessageBox::ask(withNumber(PhoneBookTexts::kConfirmDeleteContacts, m_phoneBook.Count()),
                        kTitleAttenzione, MessageBox::Icon::Warning,
                        MessageBox::Buttons::YesNo) == MessageBox::Answer::Yes)
        m_phoneBook.RemoveAll();
}

void PhoneBookListCommands::CopyNumber(bool full)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Nothing can be copied without a clipboard, so this is settled before the selection is looked
    // at.
    if (!clipboard) {
        MessageBox::ask(PhoneBookTexts::kCannotOpenClipboard, kTitleErrore, MessageBox::Icon::Error,
                        MessageBox::Buttons::Ok);
        return;
    }
    clipboard->clear();
    const Contact* contact = m_list.GetContactAt(m_list.NextSelectedRow(-1));
    if (!contact) {
        showNoSelection();
        return;
    }
    // The full form comes from GetFullNumber, the short one is the numero field as stored.
    const QString text = ui::toQt(full ? contact->GetFullNumber() : contact->numero);
    clipboard->setText(text);
    // The clipboard's owner may refuse the data; what it holds now tells.
    if (clipboard->text() != text)
        MessageBox::ask(PhoneBookTexts::kCannotSetClipboard, kTitleErrore, MessageBox::Icon::Error,
                        MessageBox::Buttons::Ok);
}

void PhoneBookListCommands::ShowInformation()
{
    MessageBox::ask(withNumber(PhoneBookTexts::kContactCount, m_phoneBook.Count()),
                    PhoneBookTexts::kCaptionPhoneBookInfo, MessageBox::Icon::Information,
                    MessageBox::Buttons::Ok);
}

// The caller may delete the menu before its parent does, as ShowContextMenu does through its
// unique_ptr; Qt then takes it off the parent's list of children.
QMenu* PhoneBookListCommands::CreateContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("phoneBookContextMenu"));
    const auto add = [menu](int id, const QString& text) {
        QAction* action = menu->addAction(text);
        // ShowContextMenu reads the id back from here to know which command was chosen. The object
        // name holds it too, so id 7 would give "m7".
        action->setData(id);
        action->setObjectName(QStringLiteral("m%1").arg(id));
    };
    add(CommandId::kAddContact, QStringLiteral("Aggiungi contatto"));
    add(CommandId::kEditContact, QStringLiteral("Modifica contatto"));
    add(CommandId::kDeleteContacts, QStringLiteral("Elimina contatto"));
    menu->addSeparator();
    add(CommandId::kCopyNumber, QStringLiteral("Copia numero"));
    add(CommandId::kCopyFullNumber, QStringLiteral("Copia prefisso e numero"));
    menu->addSeparator();
    add(CommandId::kSelectAllContacts, QStringLiteral("Seleziona tutti i contatti"));
    add(CommandId::kEmptyPhoneBook, QStringLiteral("Svuota la rubrica"));
    return menu;
}

void PhoneBookListCommands::ShowContextMenu(const QPoint& pos)
{
    // The command runs once the menu has closed, so that its dialogs do not open inside the menu.
    const std::unique_ptr<QMenu> menu(CreateContextMenu(m_parent));
    // The position arrives in the viewport's coordinates, so it is the viewport that maps it to
    // the screen; mapping from the list itself would be off by its frame. exec returns null when
    // the menu is closed without a choice, and then no command runs.
    if (QAction* chosen = menu->exec(m_list.viewport()->mapToGlobal(pos)))
        HandleCommand(chosen->data().toInt());
}

} // namespace quillon
