/*
 * Shows the profiles as an icon list, hands the buttons to ProfileCommands and then adjusts the
 * list to the result. Each item holds the name's bytes under kNameRole beside the converted text
 * it displays: lookups and commands work on the bytes, sorting on the text. In Startup mode OK
 * must obtain a data folder before the dialog closes, while in Manage mode it simply closes. The
 * UserList is held by reference and must outlive the dialog.
 */
#include "shell/ProfileSelectDialog.h"

#include "common/SystemPath.h"
#include "shell/ProfileEditDialog.h"
#include "shell/UserProfileTexts.h"
#include "widgets/AppIcons.h"
#include "widgets/UiText.h"

#include <QByteArray>
#include <QHBoxLayout>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillon {

namespace T = UserProfileTexts;

namespace {

// The item keeps the name as users.ini spells it, bytes and all.
constexpr int kNameRole = Qt::UserRole;

std::string nameOf(const QListWidgetItem* item)
{
    const QByteArray bytes = item->data(kNameRole).toByteArray();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// The order of the list: by name, letter case aside.
bool comesBefore(const QString& a, const QString& b)
{
    // Names equal but for case are ordered by a plain comparison, so the order does not depend on
    // insertion: "Anna" comes before "anna". Two identical names give false both ways.
    const int folded = a.compare(b, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : a < b;
}

// A picture of any size on the 48 x 48 square of the list, its proportions kept.
QPixmap fitted(const QImage& image)
{
    const int size = ProfileSelectDialog::kPictureSize;
    QPixmap square(size, size);
    // A new pixmap has undefined contents; without the fill, the bands beside a picture that is
    // not square would show them.
    square.fill(Qt::transparent);
    // A 96 x 48 picture is scaled to 48 x 24 and drawn at (0, 12), centred between two transparent
    // bands.
    const QImage scaled = image.width() == size && image.height() == size
                              ? image
                              : image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&square);
    painter.drawImage((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled);
    return square;
}

} // namespace

ProfileSelectDialog::ProfileSelectDialog(UserList& list, ProfileSelection::Mode mode,
                                         const std::vector<std::string>& names,
                                         const std::string& dataFolderInUse, QWidget* parent)
    : QDialog(parent), m_list(list), m_mode(mode), m_commands(list, dataFolderInUse),
      m_editRunner(&ProfileEditDialog::edit)
{
    const bool manage = mode == ProfileSelection::Mode::Manage;
    setWindowTitle(ui::text(manage ? T::kManageDialogTitle : T::kSelectDialogTitle));
    setObjectName(QStringLiteral("profileSelect"));

    m_users = new QListWidget(this);
    m_users->setObjectName(QStringLiteral("userList"));
    m_users->setAccessibleName(ui::text(T::kUsersColumn));
    m_users->setViewMode(QListView::IconMode);
    m_users->setIconSize(QSize(kPictureSize, kPictureSize));
    m_users->setGridSize(QSize(104, 84));
    // Static keeps the user from dragging icons about, so what is seen stays in row order.
    m_users->setMovement(QListView::Static);
    m_users->setResizeMode(QListView::Adjust);
    m_users->setWrapping(true);
    m_users->setWordWrap(true);
    m_users->setTextElideMode(Qt::ElideRight);
    m_users->setSelectionMode(QAbstractItemView::SingleSelection);
    m_users->setMinimumSize(340, 200);

    auto button = [this](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // Push buttons in a dialog are auto-default, and the focused one would take Enter;
        // switching that off leaves Enter to OK.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* ok = button(QStringLiteral("OK"), "okButton");
    ok->setDefault(true);
    QPushButton* create = button(ui::text(T::kCreate), "createButton");
    QPushButton* modify = button(ui::text(T::kModify), "modifyButton");
    QPushButton* remove = button(ui::text(T::kDelete), "deleteButton");
    m_exit = button(ui::text(T::kExit), "exitButton");

    auto* column = new QVBoxLayout;
    column->addWidget(ok);
    column->addSpacing(12);
    column->addWidget(create);
    column->addWidget(modify);
    column->addWidget(remove);
    column->addStretch(1);
    column->addWidget(m_exit);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_users, 1);
    layout->addLayout(column);

    connect(ok, &QPushButton::clicked, this, &ProfileSelectDialog::onOk);
    // onOk takes no item and works from the selection, which the double click has already set.
    connect(m_users, &QListWidget::itemDoubleClicked, this, &ProfileSelectDialog::onOk);
    connect(create, &QPushButton::clicked, this, &ProfileSelectDialog::onCreate);
    connect(modify, &QPushButton::clicked, this, &ProfileSelectDialog::onModify);
    connect(remove, &QPushButton::clicked, this, &ProfileSelectDialog::onDelete);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);

    for (const std::string& name : names)
        addProfile(name);
    // A lone profile is the one to use: "OK" takes it as it stands.
    if (m_users->count() == 1)
        selectName(nameOf(m_users->item(0)));

    // Managing profiles never ends the program.
    if (manage)
        m_exit->hide();
}

std::vector<std::string> ProfileSelectDialog::listedNames() const
{
    std::vector<std::string> names;
    for (int row = 0; row < m_users->count(); ++row)
        names.push_back(nameOf(m_users->item(row)));
    return names;
}

// The list is in single selection mode, so the first selected item is the only one. The result is
// a copy and stays valid after the item is deleted.
std::optional<std::string> ProfileSelectDialog::selectedName() const
{
    const QList<QListWidgetItem*> selected = m_users->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    return nameOf(selected.first());
}

bool ProfileSelectDialog::selectName(const std::string& name)
{
    QListWidgetItem* item = itemFor(name);
    if (!item)
        return false;
    m_users->setCurrentItem(item);
    // selectedName() reads the selected items, not the current one, so the selection is set
    // explicitly as well.
    item->setSelected(true);
    return true;
}

void ProfileSelectDialog::setEditRunner(EditRunner runner)
{
    m_editRunner = std::move(runner);
}

QPixmap ProfileSelectDialog::defaultPicture()
{
    QPixmap picture = AppIcons::defaultProfilePicture();
    if (picture.isNull()) {
        // Without the resources: a plain square keeps the names aligned.
        picture = QPixmap(kPictureSize, kPictureSize);
        picture.fill(QColor(0xe4, 0xe9, 0xef));
    }
    return picture;
}

QIcon ProfileSelectDialog::pictureFor(const std::string& imageFile)
{
    // An empty path goes straight to the default picture, without trying to load anything.
    if (!imageFile.empty()) {
        QImage image;
        // A folder or a file that is no picture gives the default one, without a word.
        if (image.load(SystemPath::toQt(imageFile)) && !image.isNull())
            return QIcon(fitted(image));
    }
    return QIcon(defaultPicture());
}

void ProfileSelectDialog::addProfile(const std::string& name)
{
    const UserProfile profile = m_list.Load(name);
    const QString shown = ui::toQt(name);
    auto* item = new QListWidgetItem(pictureFor(profile.imageFile), shown);
    item->setData(kNameRole, QByteArray(name.data(), static_cast<qsizetype>(name.size())));
    item->setToolTip(shown);
    item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    int row = 0;
    // Finds the first row the new name comes before, or the end: "bruno" goes to row 1 between
    // "Anna" and "Carlo". This relies on the rows being sorted already, which holds because items
    // enter the list only here.
    while (row < m_users->count() && !comesBefore(shown, m_users->item(row)->text()))
        ++row;
    m_users->insertItem(row, item);
}

void ProfileSelectDialog::removeProfile(const std::string& name)
{
    // Deleting an item also takes it out of its QListWidget, and for a name that is not listed
    // this deletes a null pointer, which does nothing. Pointers to the item are invalid
    // afterwards.
    delete itemFor(name);
}

QListWidgetItem* ProfileSelectDialog::itemFor(const std::string& name) const
{
    // Compares with UserList::SameName, so a name is found whatever its letter case; the first
    // match wins.
    for (int row = 0; row < m_users->count(); ++row)
        if (UserList::SameName(nameOf(m_users->item(row)), name))
            return m_users->item(row);
    return nullptr;
}

void ProfileSelectDialog::onOk()
{
    // Managing needs no selection, so m_chosenFolder stays empty on this path.
    if (m_mode == ProfileSelection::Mode::Manage) {
        accept();
        return;
    }
    // Without a selection Choose shows the message itself and returns nothing, and the dialog
    // stays open for another try.
    m_chosenFolder = m_commands.Choose(selectedName());
    if (m_chosenFolder)
        accept();
}

void ProfileSelectDialog::onCreate()
{
    const std::optional<UserProfile> created = m_editRunner(this, m_list.NewProfile());
    // The item is added only after Create succeeds; a cancelled edit or a refused profile leaves
    // the list untouched.
    if (created && m_commands.Create(*created))
        addProfile(created->name);
}

void ProfileSelectDialog::onModify()
{
    const std::optional<std::string> oldName = selectedName();
    if (!oldName) {
        ProfileCommands::ShowSelectionNeeded();
        return;
    }
    const std::optional<UserProfile> edited = m_editRunner(this, m_list.Load(*oldName));
    if (!edited)
        return;
    const ProfileCommands::ModifyResult result = m_commands.Modify(*oldName, *edited);
    // Only these two results leave the list alone. Changed, WriteFailed and MoveFailed all go on
    // to read users.ini again, since the stored profile may differ from the item shown.
    if (result == ProfileCommands::ModifyResult::Cancelled ||
        result == ProfileCommands::ModifyResult::NameTaken)
        return;
    // Whatever failed after the rename, the list shows the profile as users.ini now holds it.
    const std::string now = m_list.Find(edited->name).value_or(*oldName);
    // The old item goes first: after a change of letter case only, such as "anna" to "Anna",
    // itemFor(*oldName) would match both the old and the new item.
    removeProfile(*oldName);
    if (m_list.Find(now))
        addProfile(*m_list.Find(now));
    // The selection went with the old item; setting it again lets the next button act on the same
    // profile. If the name is no longer listed, this does nothing.
    selectName(now);
}

void ProfileSelectDialog::onDelete()
{
    const std::optional<std::string> name = selectedName();
    if (!name) {
        ProfileCommands::ShowSelectionNeeded();
        return;
    }
    // A false result keeps the item, because the profile is then still in users.ini.
    if (m_commands.Delete(*name))
        removeProfile(*name);
}

} // namespace quillon
