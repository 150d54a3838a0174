/*
 * Builds and runs the modal dialog that edits one profile. The constructor fills three line edits
 * from the given profile and profile() reads them back, so the widgets themselves hold the edited
 * values. While m_folderChosen is false, typing a name rewrites the folder field through
 * UserProfile::ProposedFolder; typing a folder or picking one sets the flag, and nothing here
 * clears it again. OK passes through ProfileCommands::AcceptEdit, and the dialog stays open when
 * that refuses. Names cross between Qt and byte strings through ui::, the two paths through
 * SystemPath::.
 */
#include "shell/ProfileEditDialog.h"

#include "common/SystemPath.h"
#include "shell/FolderPickerDialog.h"
#include "shell/ProfileCommands.h"
#include "shell/UserProfileTexts.h"
#include "widgets/Choosers.h"
#include "widgets/UiText.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

namespace quillon {

namespace T = UserProfileTexts;

namespace {

// A filter in the "description|patterns|...||" form of the string table, as a file dialog takes it.
QString dialogFilter(const QString& table)
{
    // Empty parts are kept by split, and the loop relies on it: "A|*.bmp;*.dib||" gives "A",
    // "*.bmp;*.dib", "" and "". The first pair becomes "A (*.bmp *.dib)" and the empty third part
    // ends the loop.
    const QStringList parts = table.split(QLatin1Char('|'));
    QStringList filters;
    // Parts are taken two by two; a last description without patterns is dropped, so parts[i + 1]
    // is always in range.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    return filters.join(QStringLiteral(";;"));
}

} // namespace

ProfileEditDialog::ProfileEditDialog(const UserProfile& profile, QWidget* parent)
    : QDialog(parent), m_baseFolder(profile.dataFolder), m_folderPicker(&FolderPickerDialog::pick)
{
    setWindowTitle(ui::text(T::kManageDialogTitle));
    setObjectName(QStringLiteral("profileEdit"));

    // The widgets get the dialog as parent, which deletes them; the raw pointers are valid as long
    // as the dialog lives.
    m_name = new QLineEdit(ui::toQt(profile.name), this);
    m_name->setObjectName(QStringLiteral("nameEdit"));
    m_folder = new QLineEdit(SystemPath::toQt(profile.dataFolder), this);
    m_folder->setObjectName(QStringLiteral("folderEdit"));
    m_picture = new QLineEdit(SystemPath::toQt(profile.imageFile), this);
    m_picture->setObjectName(QStringLiteral("pictureEdit"));

    m_browseFolder = new QPushButton(ui::text(T::kBrowse), this);
    m_browseFolder->setObjectName(QStringLiteral("browseFolderButton"));
    m_browsePicture = new QPushButton(ui::text(T::kBrowse), this);
    m_browsePicture->setObjectName(QStringLiteral("browsePictureButton"));

    auto* nameLabel = new QLabel(ui::text(T::kNameLabel), this);
    nameLabel->setBuddy(m_name);
    auto* folderLabel = new QLabel(ui::text(T::kFolderLabel), this);
    folderLabel->setBuddy(m_folder);
    auto* pictureLabel = new QLabel(ui::text(T::kPictureLabel), this);
    pictureLabel->setBuddy(m_picture);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("okButton"));
    // Enter in a line edit presses the default button, so it runs the same check as a click on OK.
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Annulla"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));

    auto* grid = new QGridLayout;
    grid->addWidget(nameLabel, 0, 0, 1, 2);
    grid->addWidget(m_name, 1, 0);
    grid->addItem(new QSpacerItem(0, 8), 2, 0);
    grid->addWidget(folderLabel, 3, 0, 1, 2);
    grid->addWidget(m_folder, 4, 0);
    grid->addWidget(m_browseFolder, 4, 1);
    grid->addItem(new QSpacerItem(0, 8), 5, 0);
    grid->addWidget(pictureLabel, 6, 0, 1, 2);
    grid->addWidget(m_picture, 7, 0);
    grid->addWidget(m_browsePicture, 7, 1);
    grid->setColumnStretch(0, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addWidget(buttons);
    setMinimumWidth(460);
    setTabOrder(m_name, m_folder);
    setTabOrder(m_folder, m_browseFolder);
    setTabOrder(m_browseFolder, m_picture);
    setTabOrder(m_picture, m_browsePicture);
    setTabOrder(m_browsePicture, ok);

    // textEdited comes from the user only: filling the fields above does not count as a change.
    connect(m_name, &QLineEdit::textEdited, this, &ProfileEditDialog::onNameEdited);
    // The setText call in onNameEdited does not emit textEdited either, so a proposed folder
    // leaves the flag alone and keeps following the name, keystroke after keystroke.
    connect(m_folder, &QLineEdit::textEdited, this, [this] { m_folderChosen = true; });
    connect(m_browseFolder, &QPushButton::clicked, this, &ProfileEditDialog::onBrowseFolder);
    connect(m_browsePicture, &QPushButton::clicked, this, &ProfileEditDialog::onBrowsePicture);
    // Connected to onOk and not straight to accept(), since the check must be able to keep the
    // dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, &ProfileEditDialog::onOk);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

UserProfile ProfileEditDialog::profile() const
{
    UserProfile profile;
    profile.name = ui::fromQt(m_name->text());
    profile.dataFolder = SystemPath::fromQt(m_folder->text());
    profile.imageFile = SystemPath::fromQt(m_picture->text());
    return profile;
}

void ProfileEditDialog::setFolderPicker(FolderPicker picker)
{
    m_folderPicker = std::move(picker);
}

std::optional<UserProfile> ProfileEditDialog::edit(QWidget* parent, const UserProfile& profile)
{
    ProfileEditDialog dialog(profile, parent);
    // exec() returns once the dialog is closed, but the object lives until the end of this
    // function, so its fields can still be read.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.profile();
}

void ProfileEditDialog::onNameEdited()
{
    if (m_folderChosen)
        return;
    // The name becomes a folder's name: the system's spelling of it.
    const std::string proposed = UserProfile::ProposedFolder(
        m_baseFolder, SystemPath::fromQt(m_folder->text()), SystemPath::fromQt(m_name->text()));
    // ProposedFolder gets the folder now in the field as well as the base folder, so each proposal
    // starts from the one before it.
    m_folder->setText(SystemPath::toQt(proposed));
}

void ProfileEditDialog::onBrowseFolder()
{
    const std::optional<QString> chosen =
        m_folderPicker(this, ui::text(T::kPickerTitle), ui::text(T::kPickerInstruction), m_folder->text());
    if (!chosen)
        return;
    // setText emits no textEdited, so the flag has to be set by hand here; otherwise the next
    // change of the name would replace the picked folder.
    m_folder->setText(*chosen);
    m_folderChosen = true;
}

void ProfileEditDialog::onBrowsePicture()
{
    const QString field = m_picture->text();
    // A picture starts the dialog on that file; anything else names the folder to start in.
    QString start = field;
    // "/a/b.bmp" is passed on as it is, whether or not it exists; "/a/b.txt", not being a folder,
    // starts in "/a"; an existing folder or an empty field stays unchanged.
    if (!field.endsWith(QStringLiteral(".bmp"), Qt::CaseInsensitive) && !field.isEmpty() &&
        !QFileInfo(field).isDir())
        start = QFileInfo(field).path();
    const std::optional<QString> chosen = Choosers::instance().openFile(
        this, QStringLiteral("Apri"), start, dialogFilter(ui::text(T::kBitmapFilter)));
    // The absolute path keeps the stored picture independent of the working directory; a cancelled
    // dialog leaves the field as it was.
    if (chosen)
        m_picture->setText(QFileInfo(*chosen).absoluteFilePath());
}

void ProfileEditDialog::onOk()
{
    if (ProfileCommands::AcceptEdit(profile()))
        accept();
}

} // namespace quillon
