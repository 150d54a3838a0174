/*
 * Gives the converter's tabs their shared parts: the file row, radio groups, notes, the message
 * for a failed reading and the saving of what was read. A subclass builds its layout from the add
 * helpers, whose controls set the modified flag; changes of that flag are signalled so that the
 * window can refresh its button. In a conversion the subclass takes the path from requiredPath(),
 * reads the source and hands a good result to save(), which leaves the outcome in m_written.
 */
#include "converter/ConverterPage.h"

#include "common/MessageBox.h"
#include "common/StringTable.h"
#include "converter/ConversionResult.h"
#include "converter/ConverterWindowTexts.h"
#include "phonebook/PhoneBook.h"
#include "phonebook/PhoneBookSaveStep.h"
#include "queue/QueueCommands.h"
#include "widgets/Choosers.h"
#include "widgets/UiText.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace quillon {

namespace T = ConverterWindowTexts;

ConverterPage::ConverterPage(int titleId, QWidget* parent) : QWidget(parent), m_title(ui::text(titleId)) {}

void ConverterPage::Activate()
{
    setModified(true);
}

void ConverterPage::setModified(bool modified)
{
    // Only a real change is signalled, so Activate() on a page that is already modified emits
    // nothing.
    if (modified == m_modified)
        return;
    // Stored before the signal, because the window's slot reads isModified() back while it runs.
    m_modified = modified;
    emit modifiedChanged(modified);
}

QLineEdit* ConverterPage::addFileRow(QBoxLayout* layout, int filterId, const QString& defaultSuffix)
{
    auto* label = new QLabel(ui::text(T::kFileToConvert), this);
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QStringLiteral("pathEdit"));
    label->setBuddy(edit);
    auto* button = new QPushButton(ui::text(T::kBrowse), this);
    button->setObjectName(QStringLiteral("browseButton"));
    connect(button, &QPushButton::clicked, this,
            [this, edit, filterId, defaultSuffix] { browse(edit, filterId, defaultSuffix); });
    // textEdited comes from the user's typing and not from setText(), so browse() has to mark the
    // page modified itself.
    connect(edit, &QLineEdit::textEdited, this, [this] { setModified(true); });

    auto* row = new QHBoxLayout;
    row->addWidget(edit, 1);
    row->addWidget(button);
    layout->addWidget(label);
    layout->addLayout(row);
    return edit;
}

void ConverterPage::browse(QLineEdit* edit, int filterId, const QString& defaultSuffix)
{
    FileDialogRequest request;
    request.caption = QStringLiteral("Apri");
    request.dir = edit->text();
    request.filter = QueueCommands::QtFilter(StringTable::text(filterId));
    request.defaultSuffix = defaultSuffix;
    request.fileMustExist = true;
    // Without a choice the path and the flag stay as they were. Choosing the same file again still
    // marks the page modified, so it can be converted once more.
    if (const std::optional<FileDialogChoice> choice = Choosers::instance().openFileFor(this, request)) {
        edit->setText(choice->path);
        setModified(true);
    }
}

std::string ConverterPage::requiredPath(const QLineEdit* edit) const
{
    // Only an empty field is refused; whether the file exists is not checked here.
    if (edit->text().isEmpty()) {
        MessageBox::ask(T::kMissingFileName, kTitleAttenzione, MessageBox::Icon::Warning,
                        MessageBox::Buttons::Ok);
        return {};
    }
    // Paths go to the file system as they are, not through the program's text code page.
    return QFile::encodeName(edit->text()).toStdString();
}

QButtonGroup* ConverterPage::addOptions(QBoxLayout* layout, int titleId, std::initializer_list<int> textIds)
{
    auto* box = new QGroupBox(ui::text(titleId), this);
    auto* column = new QVBoxLayout(box);
    auto* group = new QButtonGroup(this);
    int position = 0;
    for (int id : textIds) {
        auto* button = new QRadioButton(ui::text(id), box);
        button->setObjectName(QStringLiteral("option%1").arg(position));
        // The first button is checked while position is still 0, so the group has a choice from
        // the start. The position goes up as each button is added: three texts get the ids 0, 1
        // and 2.
        button->setChecked(position == 0);
        group->addButton(button, position++);
        column->addWidget(button);
    }
    connect(group, &QButtonGroup::idClicked, this, [this] { setModified(true); });
    layout->addWidget(box);
    return group;
}

void ConverterPage::addNote(QBoxLayout* layout, int textId)
{
    auto* note = new QLabel(ui::text(textId), this);
    note->setWordWrap(true);
    layout->addWidget(note);
}

void ConverterPage::showFailure(const ConversionResult& result)
{
    if (!result.message.empty())
        MessageBox::ask(result.message, kTitleAttenzione, MessageBox::Icon::Warning, MessageBox::Buttons::Ok);
}

bool ConverterPage::save(ConversionResult&& result)
{
    // Cleared first, or a save that fails would leave the previous file and count for written() to
    // report.
    m_written.reset();
    PhoneBook book;
    book.AppendContacts(std::move(result.contacts));
    QString path;
    if (!PhoneBookSaveStep::Run(window(), book, &path))
        return false;
    // The count comes from the book, since the result's contacts were moved into it above.
    m_written = Written{static_cast<int>(book.Count()), path};
    return true;
}

} // namespace quillon
