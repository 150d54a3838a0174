#include "queue/QueueCommands.h"
#include "widgets/CommandIds.h"

#include "common/Clock.h"
#include "common/FileIo.h"
#include "common/MessageBox.h"
#include "common/PeopleText.h"
#include "common/StringTable.h"
#include "queue/DeleteOlderDialog.h"
#include "queue/QueueExport.h"
#include "queue/StoreReportBoxes.h"
#include "settings/Options.h"
#include "widgets/Choosers.h"
#include "widgets/UiText.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace quillon {

namespace {

constexpr int kDeleteSelectedQuestion = 32820;
constexpr int kDeleteAllWaitingQuestion = 32822;
constexpr int kDeleteAllSentQuestion = 32856;
constexpr int kTextFileFilter = 32827;
constexpr int kCannotCreateFile = 32828;
// Nothing to send but failed messages: %d how many (several, or one).
constexpr int kSendFailedAgainMany = 40410;
constexpr int kSendFailedAgainOne = 40411;

using List = SmsQueue::List;
using Position = SmsQueue::Position;

bool confirmed(int questionId)
{
    return MessageBox::ask(questionId, kTitleAttenzione, MessageBox::Icon::Warning,
                           MessageBox::Buttons::YesNo) == MessageBox::Answer::Yes;
}

} // namespace

QueueCommands::QueueCommands(QueueCommandsSetup setup) : m_setup(std::move(setup)) {}

bool QueueCommands::HandleCommand(int id)
{
    switch (id) {
    case CommandId::kEnableAll:
        EnableAll();
        return true;
    case CommandId::kDisableAll:
        DisableAll();
        return true;
    case CommandId::kDeleteAllWaiting:
        DeleteAllWaiting();
        return true;
    case CommandId::kDeleteAllSent:
        DeleteAllSent();
        return true;
    case CommandId::kDeleteOlder:
        DeleteOlder();
        return true;
    case CommandId::kDeleteSelected:
        DeleteSelected();
        return true;
    case CommandId::kEnableSelected:
        EnableSelected();
        return true;
    case CommandId::kDisableSelected:
        DisableSelected();
        return true;
    case CommandId::kEditMessage:
        Edit(false);
        return true;
    case CommandId::kEditAndRemove:
        Edit(true);
        return true;
    case CommandId::kSendAgain:
        SendAgain();
        return true;
    case CommandId::kExportSelected:
        ExportSelected();
        return true;
    case CommandId::kExportFolder:
        ExportFolder();
        return true;
    default:
        return false;
    }
}

int32_t QueueCommands::now() const
{
    return m_setup.now ? m_setup.now() : nowSeconds();
}

void QueueCommands::save()
{
    // Outside any walk: a failed save shows its message without the store's lock held.
    StoreReportBoxes::Show(m_setup.queue.Save());
}

void QueueCommands::trayIdle() const
{
    if (m_setup.trayIdle)
        m_setup.trayIdle();
}

bool QueueCommands::beingSent(Position pos, const SmsRecord& record) const
{
    return record.state == SmsRecord::Sending || (m_setup.isBeingSent && m_setup.isBeingSent(pos));
}

bool QueueCommands::deletable(const Item& item) const
{
    if (!item.IsMessage())
        return false;
    if (item.kind == Item::Kind::SentMessage)
        return m_setup.queue.Contains(List::Archive, item.position);
    const SmsRecord* record = m_setup.queue.Find(List::Queue, item.position);
    return record && !beingSent(item.position, *record);
}

bool QueueCommands::noMessageSelection(const std::vector<Item>& selected) const
{
    return (m_setup.queue.Count(List::Queue) == 0 && m_setup.queue.Count(List::Archive) == 0) ||
           selected.empty() || selected.front().IsFolder();
}

void QueueCommands::EnableAll()
{
    {
        SmsQueue::Guard lock(m_setup.queue);
        for (Position pos : m_setup.queue.Positions(List::Queue)) {
            const SmsRecord* record = m_setup.queue.Find(List::Queue, pos);
            if (!record || beingSent(pos, *record))
                continue;
            m_setup.queue.SetState(List::Queue, pos, SmsRecord::Waiting);
            // The plain tick even for a message with a time; the clock comes back with the next rebuild.
            m_setup.view.ShowPicture(List::Queue, pos, QueuePicture::Waiting);
        }
    }
    save();
    trayIdle();
    if (m_setup.options.useTimer && m_setup.startSending)
        m_setup.startSending();
}

bool QueueCommands::OfferToSendFailedAgain()
{
    size_t failed = 0;
    m_setup.queue.ForEach(List::Queue, [&](Position, const SmsRecord& record) {
        failed += record.state == SmsRecord::Failed ? 1 : 0;
    });
    if (failed == 0)
        return false;
    const std::string question = failed == 1
                                     ? StringTable::text(kSendFailedAgainOne)
                                     : StringTable::filled(kSendFailedAgainMany, {std::to_string(failed)});
    if (MessageBox::ask(question, kTitleAttenzione, MessageBox::Icon::Question, MessageBox::Buttons::YesNo) !=
        MessageBox::Answer::Yes)
        return false;
    {
        SmsQueue::Guard lock(m_setup.queue);
        for (Position pos : m_setup.queue.Positions(List::Queue)) {
            const SmsRecord* record = m_setup.queue.Find(List::Queue, pos);
            if (!record || record->state != SmsRecord::Failed || beingSent(pos, *record))
                continue;
            m_setup.queue.SetState(List::Queue, pos, SmsRecord::Waiting);
            m_setup.view.ShowPicture(List::Queue, pos, QueuePicture::Waiting);
        }
    }
    save();
    trayIdle();
    return true;
}

void QueueCommands::DisableAll()
{
    {
        SmsQueue::Guard lock(m_setup.queue);
        for (Position pos : m_setup.queue.Positions(List::Queue)) {
            const SmsRecord* record = m_setup.queue.Find(List::Queue, pos);
            if (!record || beingSent(pos, *record))
                continue;
            m_setup.queue.SetState(List::Queue, pos, SmsRecord::Disabled);
            m_setup.view.ShowPicture(List::Queue, pos, QueuePicture::Disabled);
        }
    }
    save();
    trayIdle();
}

void QueueCommands::DeleteAllWaiting()
{
    if (m_setup.queue.Count(List::Queue) == 0)
        return;
    // Asked whatever "AskForDelete" says.
    if (!confirmed(kDeleteAllWaitingQuestion))
        return;
    {
        SmsQueue::Guard lock(m_setup.queue);
        std::vector<Position> removed;
        m_setup.queue.RemoveIf(List::Queue, [&](Position pos, const SmsRecord& record) {
            if (beingSent(pos, record))
                return false;
            removed.push_back(pos);
            return true;
        });
        m_setup.view.RemoveMessages(List::Queue, removed);
    }
    save();
    trayIdle();
}

void QueueCommands::DeleteAllSent()
{
    if (m_setup.queue.Count(List::Archive) == 0)
        return;
    if (!confirmed(kDeleteAllSentQuestion))
        return;
    {
        SmsQueue::Guard lock(m_setup.queue);
        std::vector<Position> removed;
        m_setup.queue.RemoveIf(List::Archive, [&](Position pos, const SmsRecord&) {
            removed.push_back(pos);
            return true;
        });
        m_setup.view.RemoveMessages(List::Archive, removed);
    }
    save();
}

void QueueCommands::DeleteOlder()
{
    const std::optional<int32_t> moment = DeleteOlderDialog::Ask(m_setup.parent, m_setup.now);
    if (!moment)
        return;
    {
        SmsQueue::Guard lock(m_setup.queue);
        std::vector<Position> removed;
        m_setup.queue.RemoveIf(List::Archive, [&](Position pos, const SmsRecord& record) {
            if (record.time >= *moment)
                return false;
            removed.push_back(pos);
            return true;
        });
        m_setup.view.RemoveMessages(List::Archive, removed);
    }
    save();
}

void QueueCommands::DeleteSelected()
{
    SmsQueue& queue = m_setup.queue;
    QueueView& view = m_setup.view;
    std::vector<Item> selected;
    bool anyToDelete = false;
    {
        SmsQueue::Guard lock(queue);
        selected = view.SelectedItems();
        if (noMessageSelection(selected))
            return;
        anyToDelete =
            std::any_of(selected.begin(), selected.end(), [&](const Item& item) { return deletable(item); });
    }
    // Asked once, before the first deletion, without holding the store: the send worker goes on while
    // the question is open. What is deleted is decided again below.
    if (anyToDelete && m_setup.options.askForDelete && !confirmed(kDeleteSelectedQuestion))
        return;

    Item next;
    {
        SmsQueue::Guard lock(queue);
        // The message after the last selected one in its folder, found before the items go.
        const auto last = std::find_if(selected.rbegin(), selected.rend(),
                                       [](const Item& item) { return item.IsMessage(); });
        if (last != selected.rend())
            next = view.NextInFolder(*last);
        for (const Item& item : selected) {
            if (!deletable(item) || !queue.Remove(item.list(), item.position))
                continue;
            view.RemoveMessage(item.list(), item.position);
            if (item.kind == Item::Kind::QueueMessage)
                trayIdle();
        }
    }
    save();
    view.ClearSelection();
    if (next.IsMessage() && queue.Contains(next.list(), next.position))
        view.SetCurrentItem(next);
    else
        view.ClearCurrentItem();
}

void QueueCommands::EnableSelected()
{
    switchSelected(true);
}

void QueueCommands::DisableSelected()
{
    switchSelected(false);
}

void QueueCommands::switchSelected(bool enable)
{
    {
        SmsQueue::Guard lock(m_setup.queue);
        const std::vector<Item> selected = m_setup.view.SelectedItems();
        if (noMessageSelection(selected))
            return;
        for (const Item& item : selected) {
            if (item.kind != Item::Kind::QueueMessage)
                continue;
            const SmsRecord* record = m_setup.queue.Find(List::Queue, item.position);
            if (!record || beingSent(item.position, *record))
                continue;
            m_setup.queue.SetState(List::Queue, item.position,
                                   enable ? SmsRecord::Waiting : SmsRecord::Disabled);
            m_setup.view.ShowPicture(List::Queue, item.position,
                                     enable ? QueuePicture::Waiting : QueuePicture::Disabled);
        }
    }
    save();
    trayIdle();
}

void QueueCommands::Edit(bool remove)
{
    SmsQueue& queue = m_setup.queue;
    const Item current = m_setup.view.CurrentItem();
    std::optional<SmsRecord> copy;
    if (current.kind == Item::Kind::SentMessage) {
        copy = queue.Copy(List::Archive, current.position);
        if (!copy)
            return;
    } else if (current.kind == Item::Kind::QueueMessage) {
        {
            SmsQueue::Guard lock(queue);
            const SmsRecord* record = queue.Find(List::Queue, current.position);
            if (!record || beingSent(current.position, *record))
                return;
            copy = *record;
            if (remove && queue.Remove(List::Queue, current.position))
                m_setup.view.RemoveMessage(List::Queue, current.position);
        }
        if (remove)
            save();
        trayIdle();
    } else {
        return;
    }
    m_setup.view.ClearCurrentItem();
    if (m_setup.editMessage)
        m_setup.editMessage(*copy);
}

void QueueCommands::SendAgain()
{
    SmsQueue& queue = m_setup.queue;
    const int32_t at = now();
    bool added = false;
    for (const Item& item : m_setup.view.SelectedItems()) {
        if (item.kind != Item::Kind::SentMessage)
            continue;
        std::optional<SmsRecord> copy = queue.Copy(List::Archive, item.position);
        if (!copy)
            continue;
        // Sent when it was due: it goes again now, not at a moment long past.
        if (copy->time == copy->dueTime)
            copy->time = copy->dueTime = at;
        const Position pos = queue.Add(*copy);
        if (pos == Position::None)
            continue;
        m_setup.view.ShowQueued(pos);
        added = true;
    }
    save();
    m_setup.view.ClearCurrentItem();
    if (!added)
        return;

    // As after any addition, the schedule follows the first record of the queue.
    std::optional<int32_t> firstDue;
    {
        SmsQueue::Guard lock(queue);
        const std::vector<Position> positions = queue.Positions(List::Queue);
        if (!positions.empty())
            if (const SmsRecord* first = queue.Find(List::Queue, positions.front()))
                firstDue = first->dueTime;
    }
    if (!firstDue)
        return;
    if (m_setup.armSchedule)
        m_setup.armSchedule(*firstDue);
    else if (m_setup.options.useTimer && *firstDue <= now() && m_setup.startSending)
        m_setup.startSending();
}

void QueueCommands::ExportSelected()
{
    exportMessages(false);
}

void QueueCommands::ExportFolder()
{
    exportMessages(true);
}

QString QueueCommands::QtFilter(const std::string& filter)
{
    // "description|pattern|description|pattern||": the description names its patterns already.
    const QStringList parts = ui::toQt(filter).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        const QString& pattern = parts[i + 1];
        if (description.isEmpty())
            continue;
        if (pattern.isEmpty() || description.contains(QLatin1Char('(')))
            filters << description;
        else
            filters << QStringLiteral("%1 (%2)").arg(
                description, QString(pattern).replace(QLatin1Char(';'), QLatin1Char(' ')));
    }
    return filters.join(QStringLiteral(";;"));
}

void QueueCommands::exportMessages(bool folder)
{
    SmsQueue& queue = m_setup.queue;
    if (queue.Count(List::Queue) == 0 && queue.Count(List::Archive) == 0)
        return;
    const std::vector<Item> selected = m_setup.view.SelectedItems();
    if (selected.empty() || (folder ? !selected.front().IsFolder() : !selected.front().IsMessage()))
        return;

    FileDialogRequest request;
    request.caption = QStringLiteral("Salva con nome");
    request.filter = QtFilter(StringTable::text(kTextFileFilter));
    request.defaultSuffix = QStringLiteral("txt");
    request.overwritePrompt = false;
    const std::optional<FileDialogChoice> choice = Choosers::instance().saveFileFor(m_setup.parent, request);
    if (!choice || choice->path.isEmpty())
        return;

    std::string text;
    {
        SmsQueue::Guard lock(queue);
        const std::vector<Item> messages =
            folder ? m_setup.view.FolderMessages(selected.front().kind) : selected;
        for (const Item& item : messages) {
            if (!item.IsMessage())
                continue;
            queue.Visit(item.list(), item.position,
                        [&](const SmsRecord& record) { QueueExport::AppendMessage(text, record); });
        }
    }
    QueueExport::Finish(text);

    // Through a temporary file renamed over the chosen one: a file that cannot be written is left as
    // it was.
    if (!FileIo::writeFileAtomic(QFile::encodeName(choice->path).toStdString(), PeopleText::ToFile(text)))
        MessageBox::ask(kCannotCreateFile, kTitleErrore, MessageBox::Icon::Error, MessageBox::Buttons::Ok);
}

} // namespace quillon
