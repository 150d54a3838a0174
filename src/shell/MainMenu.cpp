/*
 * Builds the menu bar and turns each chosen item into a signal that carries a command id. The
 * constructor lays out the menus through addTopMenu and AddCommand, which also record them by
 * position and by id for later lookup. AddCommand and RemoveCommands can be used on a menu again
 * afterwards, and both keep the id table in step with the items. Nothing is carried out here:
 * whoever listens to the signal acts on the id.
 */
#include "shell/MainMenu.h"
#include "widgets/CommandIds.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace quillon {

MainMenu::MainMenu(QMenuBar* bar, QObject* parent) : QObject(parent), m_bar(bar)
{
    // A tab in an item's text shows its key on the right; the keys themselves come through the
    // application's function-key filter, on release, so the items carry no shortcut of their own.
    QMenu* main = addTopMenu(QStringLiteral("&Principale"));
    // The F3 is only text and has to agree with FunctionKeyFilter::CommandFor, as do F2, F4 and F1
    // below; changing a key means changing both places.
    AddCommand(main, CommandId::kSendNow, QStringLiteral("&Invia ora i messaggi in attesa\tF3"));
    main->addSeparator();
    AddCommand(main, CommandId::kExit, QStringLiteral("&Esci"));

    QMenu* edit = addTopMenu(QStringLiteral("&Modifica"));
    AddCommand(edit, CommandId::kCut, QStringLiteral("&Taglia"));
    AddCommand(edit, CommandId::kCopy, QStringLiteral("&Copia"));
    AddCommand(edit, CommandId::kPaste, QStringLiteral("&Incolla"));
    AddCommand(edit, CommandId::kDeleteSelection, QStringLiteral("Elimina &selezione"));
    edit->addSeparator();
    AddCommand(edit, CommandId::kClearText, QStringLiteral("S&vuota testo"));
    edit->addSeparator();
    AddCommand(edit, CommandId::kQueueMessage, QStringLiteral("Accoda il messaggio\tF2"));
    edit->addSeparator();
    QMenu* compression = edit->addMenu(QStringLiteral("C&ompressione"));
    compression->setObjectName(QStringLiteral("compression"));
    AddCommand(compression, CommandId::kRemoveSpaces, QStringLiteral("&Rimuovi gli spazi"));
    AddCommand(compression, CommandId::kSubstituteAbbreviations,
               QStringLiteral("&Sostituisci abbreviazioni"));
    AddCommand(compression, CommandId::kCompressBoth, QStringLiteral("&Entrambi i metodi"));

    QMenu* templates = addTopMenu(QStringLiteral("M&odelli"));
    // This submenu and the one for deleting start empty. They are kept as members because their
    // items are not known here.
    m_loadTemplates = templates->addMenu(QStringLiteral("&Carica modelli"));
    m_loadTemplates->setObjectName(QStringLiteral("loadTemplates"));
    AddCommand(templates, CommandId::kSaveTemplates, QStringLiteral("&Salva modelli"));
    m_deleteTemplates = templates->addMenu(QStringLiteral("&Elimina modelli"));
    m_deleteTemplates->setObjectName(QStringLiteral("deleteTemplates"));

    QMenu* phoneBook = addTopMenu(QStringLiteral("&Rubrica"));
    AddCommand(phoneBook, CommandId::kAddContact, QStringLiteral("&Aggiungi contatto\tF4"));
    AddCommand(phoneBook, CommandId::kEditContact, QStringLiteral("&Modifica contatto"));
    AddCommand(phoneBook, CommandId::kDeleteContacts, QStringLiteral("&Elimina contatto"));
    AddCommand(phoneBook, CommandId::kSelectAllContacts, QStringLiteral("Se&leziona tutti i contatti"));
    AddCommand(phoneBook, CommandId::kEmptyPhoneBook, QStringLiteral("S&vuota la rubrica"));
    phoneBook->addSeparator();
    AddCommand(phoneBook, CommandId::kSearchContacts, QStringLiteral("C&erca contatti ..."));
    AddCommand(phoneBook, CommandId::kFindDuplicates, QStringLiteral("Ce&rca numeri duplicati"));
    AddCommand(phoneBook, CommandId::kPhoneBookInformation, QStringLiteral("I&nformazioni sulla rubrica"));
    phoneBook->addSeparator();
    AddCommand(phoneBook, CommandId::kLoadPhoneBook, QStringLiteral("&Carica una rubrica"));
    QMenu* import = phoneBook->addMenu(QStringLiteral("&Importa rubrica"));
    import->setObjectName(QStringLiteral("importPhoneBook"));
    AddCommand(import, CommandId::kImportQuillon, QStringLiteral("&Da rubrica di Quillon"));
    AddCommand(import, CommandId::kImportPhone, QStringLiteral("Da &cellulare"));
    AddCommand(phoneBook, CommandId::kSaveCopy, QStringLiteral("&Salva una copia della rubrica"));
    AddCommand(phoneBook, CommandId::kSaveAsText, QStringLiteral("Salva la rubrica come &testo"));
    phoneBook->addSeparator();
    // Qt flips the check mark before it emits triggered, so the mark shows what the user asked
    // for, not whether it was done. A handler that refuses or fails has to set the mark back
    // through action().
    AddCommand(phoneBook, CommandId::kProtect, QStringLiteral("&Proteggi la rubrica con password"))
        ->setCheckable(true);
    AddCommand(phoneBook, CommandId::kChangePassword, QStringLiteral("&Modifica password"));

    QMenu* queue = addTopMenu(QStringLiteral("C&oda messaggi"));
    AddCommand(queue, CommandId::kEnableAll, QStringLiteral("&Abilita tutti i messaggi in attesa"));
    AddCommand(queue, CommandId::kDisableAll, QStringLiteral("&Disabilita tutti i messaggi in attesa"));
    queue->addSeparator();
    AddCommand(queue, CommandId::kDeleteAllWaiting, QStringLiteral("&Elimina tutti i messaggi in attesa"));
    AddCommand(queue, CommandId::kDeleteAllSent, QStringLiteral("&Elimina tutti i messaggi inviati"));
    AddCommand(queue, CommandId::kDeleteOlder, QStringLiteral("Elimina i messaggi &precedenti a..."));
    AddCommand(queue, CommandId::kDeleteSelected, QStringLiteral("&Elimina i messaggi selezionati"));
    queue->addSeparator();
    AddCommand(queue, CommandId::kExportSelected,
               QStringLiteral("&Esporta come testo i messaggi selezionati"));

    QMenu* configure = addTopMenu(QStringLiteral("&Configura"));
    AddCommand(configure, CommandId::kLogin, QStringLiteral("Login e &Password"));
    AddCommand(configure, CommandId::kProfiles, QStringLiteral("&Multiutenza"));
    configure->addSeparator();
    AddCommand(configure, CommandId::kOptions, QStringLiteral("&Opzioni"));

    QMenu* help = addTopMenu(QStringLiteral("&?"));
    AddCommand(help, CommandId::kHelp, QStringLiteral("Guida\tF1"));
    AddCommand(help, CommandId::kHomePage, QStringLiteral("Collegati alla Home Page"));
    help->addSeparator();
    AddCommand(help, CommandId::kAbout, QStringLiteral("Info.."));
}

// The order of the calls fixes each menu's position, which topMenu and SetTopMenusEnabled use as
// an index. The constructor makes seven calls, so positions run from 0 to 6. Another menu needs
// room in m_top and a matching value of kTopMenuCount, as no bound is checked here.
QMenu* MainMenu::addTopMenu(const QString& title)
{
    QMenu* menu = m_bar->addMenu(title);
    // The count is read before it is raised: the first menu is "menu0" and is stored at index 0.
    menu->setObjectName(QStringLiteral("menu%1").arg(m_topCount));
    m_top[m_topCount++] = menu;
    return menu;
}

QAction* MainMenu::AddCommand(QMenu* menu, int id, const QString& text)
{
    QAction* action = menu->addAction(text);
    // The id is kept in the item as well, because RemoveCommands has only the item to start from.
    action->setData(id);
    action->setObjectName(QStringLiteral("m%1").arg(id));
    connect(action, &QAction::triggered, this, [this, id] { emit command(id); });
    // Adding an id a second time makes the table point to the newer item; the older one stays in
    // its menu and still sends the command.
    m_actions[id] = action;
    return action;
}

// Empties a menu, separators and submenu entries included, so that it can be filled again. The
// table must lose its entries here, or action() would hand out pointers to deleted items.
void MainMenu::RemoveCommands(QMenu* menu)
{
    // The loop walks its own copy of the list, since removeAction changes the menu's.
    const QList<QAction*> actions = menu->actions();
    for (QAction* action : actions) {
        // An item without data, such as a separator, reads as id 0.
        auto it = m_actions.find(action->data().toInt());
        // Comparing the pointer as well protects the entry of another item that was added later
        // with the same id.
        if (it != m_actions.end() && it->second == action)
            m_actions.erase(it);
        // Removing only takes the item out of the menu. Deletion follows just for items the menu
        // owns; a submenu's entry belongs to the submenu and survives.
        menu->removeAction(action);
        // The item may be the one whose command is running now: let it go once control returns.
        if (action->parent() == menu) {
            // Detached at once, the item is no longer among the menu's children while it waits to
            // be deleted.
            action->setParent(nullptr);
            action->deleteLater();
        }
    }
}

// Null for an id that was never added or has been removed, so callers must check before using the
// result.
QAction* MainMenu::action(int id) const
{
    auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

QMenu* MainMenu::topMenu(int position) const
{
    return position >= 0 && position < m_topCount ? m_top[position] : nullptr;
}

// Greys the titles by position and leaves the enabled state of the items inside as it was. It does
// not stop F1 to F4, which do not pass through the menus.
void MainMenu::SetTopMenusEnabled(const std::array<bool, kTopMenuCount>& enabled)
{
    for (int i = 0; i < m_topCount; ++i)
        m_top[i]->menuAction()->setEnabled(enabled[i]);
    m_bar->update();
}

} // namespace quillon
