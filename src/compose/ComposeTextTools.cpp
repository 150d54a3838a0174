/*
 * Runs the text commands of the compose page on a message record: shortening its text, and saving,
 * loading or deleting templates. Two submenus list the stored template names, and each item
 * carries its name as a property. A chosen id is turned back into a name through that property,
 * and the name is then looked up in the template store. RebuildTemplateMenus must therefore run
 * before a load or delete id can find anything, and it runs again after each save or confirmed
 * delete.
 */
#include "compose/ComposeTextTools.h"
#include "widgets/CommandIds.h"

#include "common/Cp1252.h"
#include "common/MessageBox.h"
#include "common/StringTable.h"
#include "common/SystemPath.h"
#include "compose/SaveTemplateDialog.h"
#include "compose/TemplateStore.h"
#include "compose/TextCompressor.h"
#include "compose/TextLinesFile.h"
#include "message/SmsRecord.h"
#include "widgets/CommandMenus.h"
#include "widgets/UiText.h"

#include <QAction>
#include <QMenu>
#include <QVariant>

#include <algorithm>
#include <utility>

namespace quillon {

namespace {

constexpr int kTooManyText = 32943;
constexpr int kNoTemplatesText = 32942;
constexpr int kConfirmDeleteText = 32945;
// %s the template's name, then the file's path.
constexpr int kSaveFailedText = 35300;

// The item's template name, kept apart from its text, which escapes '&' so that it shows as typed.
const char* const kNameProperty = "templateName";

// Both submenus have room for this many names after their "none" item.
constexpr int kMenuRoom = CommandId::kLastLoadTemplate - CommandId::kFirstLoadTemplate;

// Qt takes a single '&' in an item's text as a shortcut mark, so a template named "A&B" is passed
// as "A&&B" and shows as "A&B".
QString menuText(const std::string& name)
{
    QString text = ui::toQt(name);
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return text;
}

// Before the first item whose name is greater ignoring letter case, so the menu stays sorted.
QAction* insertionPoint(const QMenu* menu, const std::string& name)
{
    for (QAction* action : menu->actions()) {
        // An item without the property reads as an empty string, which no name sorts before, so
        // the search passes over it.
        const std::string other = action->property(kNameProperty).toByteArray().toStdString();
        const bool greater = std::lexicographical_compare(
            name.begin(), name.end(), other.begin(), other.end(), [](char a, char b) {
                return Cp1252::foldCase(static_cast<unsigned char>(a)) <
                       Cp1252::foldCase(static_cast<unsigned char>(b));
            });
        // With "Auguri" and "casa" listed, "Buono" stops at "casa" and goes before it. A name
        // equal but for case is not less, so it lands after the existing one.
        if (greater)
            return action;
    }
    // insertAction appends when given null, which is right for a name that sorts last or for an
    // empty menu.
    return nullptr;
}

void addSorted(CommandMenus* menu, QMenu* submenu, int id, const std::string& name)
{
    QAction* action = menu->AddCommand(submenu, id, menuText(name));
    action->setProperty(kNameProperty, QByteArray::fromStdString(name));
    // removeAction only detaches the action, so the same object, with its id and name property,
    // goes back in at its sorted place.
    submenu->removeAction(action);
    submenu->insertAction(insertionPoint(submenu, name), action);
}

} // namespace

ComposeTextTools::ComposeTextTools(std::string programFolder, std::string dataFolder, CommandMenus* menu,
                                   QWidget* parent)
    : m_programFolder(std::move(programFolder)), m_dataFolder(std::move(dataFolder)), m_menu(menu),
      m_parent(parent)
{
}

void ComposeTextTools::RebuildTemplateMenus()
{
    // Without a menu templateName also returns an empty name, so the load and delete commands do
    // nothing.
    if (!m_menu)
        return;
    QMenu* load = m_menu->loadTemplatesMenu();
    QMenu* remove = m_menu->deleteTemplatesMenu();
    m_menu->RemoveCommands(load);
    m_menu->RemoveCommands(remove);

    std::vector<std::string> names = TemplateStore(m_dataFolder).Names();
    if (names.empty()) {
        const QString none = ui::text(kNoTemplatesText);
        // This item takes the first id of the range and has no name property, so even if its id
        // arrived it would match no template.
        m_menu->AddCommand(load, CommandId::kFirstLoadTemplate, none)->setEnabled(false);
        m_menu->AddCommand(remove, CommandId::kFirstDeleteTemplate, none)->setEnabled(false);
        return;
    }
    // A hand-made file may hold more names than the menus have ids for; the rest stay out of reach
    // rather than take ids of the other submenu.
    if (names.size() > static_cast<size_t>(kMenuRoom))
        names.resize(kMenuRoom);
    for (size_t i = 0; i < names.size(); ++i) {
        // Offset 0 is left to the "none" item: the first name gets offset 1, and the last that
        // fits gets kMenuRoom, the end of the range. Ids follow the store's order, while the
        // position in the menu follows the sorting.
        const int offset = static_cast<int>(i) + 1;
        addSorted(m_menu, load, CommandId::kFirstLoadTemplate + offset, names[i]);
        addSorted(m_menu, remove, CommandId::kFirstDeleteTemplate + offset, names[i]);
    }
}

// The return value tells whether the id belongs here; changed tells whether the record was
// altered. The two are independent: an empty text gives true with changed false.
bool ComposeTextTools::HandleCommand(int id, SmsRecord& message, bool& changed)
{
    changed = false;
    switch (id) {
    case CommandId::kRemoveSpaces:
    case CommandId::kSubstituteAbbreviations:
    case CommandId::kCompressBoth: {
        if (message.text.empty())
            return true;
        std::string text = message.text;
        // kCompressBoth passes both conditions, so RemoveSpaces then works on the already
        // abbreviated text. The list is read at each use, so an edited file counts from the next
        // command.
        if (id != CommandId::kRemoveSpaces)
            text = TextCompressor::SubstituteAbbreviations(
                text, TextLinesFile::Read(m_programFolder + "/" + kSubstitutionsFile));
        if (id != CommandId::kSubstituteAbbreviations)
            text = TextCompressor::RemoveSpaces(text);
        changed = text != message.text;
        message.text = std::move(text);
        return true;
    }
    case CommandId::kSaveTemplates:
        saveTemplate(message);
        return true;
    default:
        break;
    }
    if (id >= CommandId::kFirstLoadTemplate && id <= CommandId::kLastLoadTemplate) {
        changed = loadTemplate(id, message);
        return true;
    }
    if (id >= CommandId::kFirstDeleteTemplate && id <= CommandId::kLastDeleteTemplate) {
        deleteTemplate(id);
        return true;
    }
    return false;
}

void ComposeTextTools::saveTemplate(const SmsRecord& message)
{
    TemplateStore store(m_dataFolder);
    // Checked before the dialog opens, so the user is not asked for a name when the store is
    // already full.
    if (store.Count() >= TemplateStore::kMaxTemplates) {
        MessageBox::ask(kTooManyText, kTitleAttenzione, MessageBox::Icon::Warning, MessageBox::Buttons::Ok);
        return;
    }
    const std::optional<SaveTemplateDialog::Choice> choice =
        SaveTemplateDialog::Ask(m_parent, MessageTemplate{message.header, message.text, message.signature});
    if (!choice)
        return;
    if (!store.Save(choice->name, choice->tmpl))
        MessageBox::ask(
            StringTable::filled(kSaveFailedText, {choice->name, SystemPath::shown(store.FilePath())}),
            kTitleErrore, MessageBox::Icon::Error, MessageBox::Buttons::Ok);
    // Runs after a failed save too, so the menus show what the store really holds.
    RebuildTemplateMenus();
}

bool ComposeTextTools::loadTemplate(int id, SmsRecord& message)
{
    const std::string name = templateName(id);
    if (name.empty())
        return false;
    const MessageTemplate tmpl = TemplateStore(m_dataFolder).Load(name);
    message.header = tmpl.header;
    message.text = tmpl.text;
    message.signature = tmpl.signature;
    // Reports a change even when the template equals the record. The recipient and times are left
    // as they were.
    return true;
}

void ComposeTextTools::deleteTemplate(int id)
{
    const std::string name = templateName(id);
    if (name.empty())
        return;
    if (MessageBox::ask(StringTable::filled(kConfirmDeleteText, {name}), kTitleAttenzione,
                        MessageBox::Icon::Warning, MessageBox::Buttons::YesNo) != MessageBox::Answer::Yes)
        return;
    TemplateStore(m_dataFolder).Remove(name);
    RebuildTemplateMenus();
}

std::string ComposeTextTools::templateName(int id) const
{
    if (!m_menu)
        return {};
    const QAction* action = m_menu->action(id);
    if (!action)
        return {};
    return action->property(kNameProperty).toByteArray().toStdString();
}

} // namespace quillon
