#include "shell/MainMenu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace quillon {

MainMenu::MainMenu(QMenuBar* bar, QObject* parent) : QObject(parent), m_bar(bar)
{
    // A tab in an item's text shows its key on the right; the keys themselves come through the
    // application's function-key filter, on release, so the items carry no shortcut of their own.
    QMenu* main = addTopMenu(QStringLiteral("&Principale"));
    AddCommand(main, kSendNow, QStringLiteral("&Invia ora i messaggi in attesa\tF3"));
    main->addSeparator();
    AddCommand(main, kExit, QStringLiteral("&Esci"));

    QMenu* edit = addTopMenu(QStringLiteral("&Modifica"));
    AddCommand(edit, 32808, QStringLiteral("&Taglia"));
    AddCommand(edit, 32806, QStringLiteral("&Copia"));
    AddCommand(edit, 32807, QStringLiteral("&Incolla"));
    AddCommand(edit, 32812, QStringLiteral("Elimina &selezione"));
    edit->addSeparator();
    AddCommand(edit, 32811, QStringLiteral("S&vuota testo"));
    edit->addSeparator();
    AddCommand(edit, kQueueMessage, QStringLiteral("Accoda il messaggio\tF2"));
    edit->addSeparator();
    QMenu* compression = edit->addMenu(QStringLiteral("C&ompressione"));
    compression->setObjectName(QStringLiteral("compression"));
    AddCommand(compression, 32847, QStringLiteral("&Rimuovi gli spazi"));
    AddCommand(compression, 32848, QStringLiteral("&Sostituisci abbreviazioni"));
    AddCommand(compression, 32849, QStringLiteral("&Entrambi i metodi"));

    QMenu* templates = addTopMenu(QStringLiteral("M&odelli"));
    m_loadTemplates = templates->addMenu(QStringLiteral("&Carica modelli"));
    m_loadTemplates->setObjectName(QStringLiteral("loadTemplates"));
    AddCommand(templates, kSaveTemplates, QStringLiteral("&Salva modelli"));
    m_deleteTemplates = templates->addMenu(QStringLiteral("&Elimina modelli"));
    m_deleteTemplates->setObjectName(QStringLiteral("deleteTemplates"));

    QMenu* phoneBook = addTopMenu(QStringLiteral("&Rubrica"));
    AddCommand(phoneBook, kAddContact, QStringLiteral("&Aggiungi contatto\tF4"));
    AddCommand(phoneBook, 32799, QStringLiteral("&Modifica contatto"));
    AddCommand(phoneBook, 32798, QStringLiteral("&Elimina contatto"));
    AddCommand(phoneBook, 32809, QStringLiteral("Se&leziona tutti i contatti"));
    AddCommand(phoneBook, 32791, QStringLiteral("S&vuota la rubrica"));
    phoneBook->addSeparator();
    AddCommand(phoneBook, 33004, QStringLiteral("C&erca contatti ..."));
    AddCommand(phoneBook, 33003, QStringLiteral("Ce&rca numeri duplicati"));
    AddCommand(phoneBook, 33010, QStringLiteral("I&nformazioni sulla rubrica"));
    phoneBook->addSeparator();
    AddCommand(phoneBook, kLoadPhoneBook, QStringLiteral("&Carica una rubrica"));
    QMenu* import = phoneBook->addMenu(QStringLiteral("&Importa rubrica"));
    import->setObjectName(QStringLiteral("importPhoneBook"));
    AddCommand(import, kImportQuillon, QStringLiteral("&Da rubrica di Quillon"));
    AddCommand(import, kImportPhone, QStringLiteral("Da &cellulare"));
    AddCommand(phoneBook, kSaveCopy, QStringLiteral("&Salva una copia della rubrica"));
    AddCommand(phoneBook, kSaveAsText, QStringLiteral("Salva la rubrica come &testo"));
    phoneBook->addSeparator();
    AddCommand(phoneBook, kProtect, QStringLiteral("&Proteggi la rubrica con password"))->setCheckable(true);
    AddCommand(phoneBook, kChangePassword, QStringLiteral("&Modifica password"));

    QMenu* queue = addTopMenu(QStringLiteral("C&oda messaggi"));
    AddCommand(queue, 32776, QStringLiteral("&Abilita tutti i messaggi in attesa"));
    AddCommand(queue, 32777, QStringLiteral("&Disabilita tutti i messaggi in attesa"));
    queue->addSeparator();
    AddCommand(queue, 32778, QStringLiteral("&Elimina tutti i messaggi in attesa"));
    AddCommand(queue, 32822, QStringLiteral("&Elimina tutti i messaggi inviati"));
    AddCommand(queue, 32835, QStringLiteral("Elimina i messaggi &precedenti a..."));
    AddCommand(queue, 32823, QStringLiteral("&Elimina i messaggi selezionati"));
    queue->addSeparator();
    AddCommand(queue, 32838, QStringLiteral("&Esporta come testo i messaggi selezionati"));

    QMenu* configure = addTopMenu(QStringLiteral("&Configura"));
    AddCommand(configure, kLogin, QStringLiteral("Login e &Password"));
    AddCommand(configure, kProfiles, QStringLiteral("&Multiutenza"));
    configure->addSeparator();
    AddCommand(configure, kOptions, QStringLiteral("&Opzioni"));

    QMenu* help = addTopMenu(QStringLiteral("&?"));
    AddCommand(help, kHelp, QStringLiteral("Guida\tF1"));
    AddCommand(help, kHomePage, QStringLiteral("Collegati alla Home Page"));
    help->addSeparator();
    AddCommand(help, kAbout, QStringLiteral("Info.."));
}

QMenu* MainMenu::addTopMenu(const QString& title)
{
    QMenu* menu = m_bar->addMenu(title);
    menu->setObjectName(QStringLiteral("menu%1").arg(m_topCount));
    m_top[m_topCount++] = menu;
    return menu;
}

QAction* MainMenu::AddCommand(QMenu* menu, int id, const QString& text)
{
    QAction* action = menu->addAction(text);
    action->setData(id);
    action->setObjectName(QStringLiteral("m%1").arg(id));
    connect(action, &QAction::triggered, this, [this, id] { emit command(id); });
    m_actions[id] = action;
    return action;
}

void MainMenu::RemoveCommands(QMenu* menu)
{
    const QList<QAction*> actions = menu->actions();
    for (QAction* action : actions) {
        auto it = m_actions.find(action->data().toInt());
        if (it != m_actions.end() && it->second == action)
            m_actions.erase(it);
        menu->removeAction(action);
        // The item may be the one whose command is running now: let it go once control returns.
        if (action->parent() == menu) {
            action->setParent(nullptr);
            action->deleteLater();
        }
    }
}

QAction* MainMenu::action(int id) const
{
    auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

QMenu* MainMenu::topMenu(int position) const
{
    return position >= 0 && position < m_topCount ? m_top[position] : nullptr;
}

void MainMenu::SetTopMenusEnabled(const std::array<bool, kTopMenuCount>& enabled)
{
    for (int i = 0; i < m_topCount; ++i)
        m_top[i]->menuAction()->setEnabled(enabled[i]);
    m_bar->update();
}

} // namespace quillon
