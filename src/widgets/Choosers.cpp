/*
 * Asks the user for files, folders and colours through an exchangeable object, which instance()
 * hands out. In the Qt chooser the file requests go through run, which creates the dialog, shows
 * it, reads the choice and deletes it. File and folder dialogs share one remembered folder, where
 * the next dialog starts if its request names none.
 */
#include "widgets/Choosers.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QTreeView>

#include <QStandardPaths>
#include <algorithm>

namespace quillon {

namespace {

// addOptionBox gives the box this name and choiceOf finds it again by it, so the two must agree.
constexpr const char* kOptionBoxName = "fileOptionBox";

// The check box one row below the file-type selector, under the selector itself.
void addOptionBox(QFileDialog* dialog, const FileDialogRequest& request)
{
    auto* box = new QCheckBox(request.optionText, dialog);
    box->setObjectName(QString::fromLatin1(kOptionBoxName));
    box->setChecked(request.optionChecked);
    auto* grid = qobject_cast<QGridLayout*>(dialog->layout());
    auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    // The selector is looked up by the name Qt's own dialog gives it. If it or the grid is not
    // found, the position is -1 and the box goes to the end of the layout.
    const int at = grid && types ? grid->indexOf(types) : -1;
    if (at < 0) {
        dialog->layout()->addWidget(box);
        return;
    }
    int row = 0;
    int column = 0;
    int rowSpan = 0;
    int columnSpan = 0;
    grid->getItemPosition(at, &row, &column, &rowSpan, &columnSpan);
    // A selector in row 3, one row high, puts the box in row 4, in the same column and with the
    // same column span.
    grid->addWidget(box, row + rowSpan, column, 1, columnSpan);
}

QString& lastFolder()
{
    // One value for the whole program, made at first use and returned by reference so that callers
    // can set or clear it.
    static QString folder;
    return folder;
}

// A folder chosen is where the next dialogs start.
std::optional<QString> chosenFolder(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    lastFolder() = path;
    return path;
}

std::optional<FileDialogChoice> run(QWidget* parent, const FileDialogRequest& request, bool save)
{
    QFileDialog* dialog = Choosers::createFileDialog(parent, request, save);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    std::optional<FileDialogChoice> choice;
    if (accepted && !dialog->selectedFiles().isEmpty()) {
        choice = Choosers::choiceOf(*dialog);
        Choosers::RememberFolderOf(choice->path);
    }
    // Deleted only after choiceOf has read it. A parent would otherwise keep each dialog until its
    // own end, and without a parent it would never be freed.
    delete dialog;
    return choice;
}

FileDialogRequest plainRequest(const QString& caption, const QString& dir, const QString& filter)
{
    FileDialogRequest request;
    request.caption = caption;
    request.dir = dir;
    request.filter = filter;
    return request;
}

std::optional<QString> pathOf(const std::optional<FileDialogChoice>& choice)
{
    // Only the path is passed on, since plain requests set no option text and so show no check
    // box.
    return choice ? std::optional(choice->path) : std::nullopt;
}

class QtChoosers : public Choosers
{
public:
    std::optional<QString> openFile(QWidget* parent, const QString& caption, const QString& dir,
                                    const QString& filter) override
    {
        return pathOf(run(parent, plainRequest(caption, dir, filter), false));
    }
    std::optional<QString> saveFile(QWidget* parent, const QString& caption, const QString& dir,
                                    const QString& filter) override
    {
        return pathOf(run(parent, plainRequest(caption, dir, filter), true));
    }
    std::optional<QString> folder(QWidget* parent, const QString& caption, const QString& dir) override
    {
        // A cancelled dialog returns an empty path, which chosenFolder turns into no choice
        // without touching the remembered folder.
        return chosenFolder(QFileDialog::getExistingDirectory(parent, caption, StartFolder(dir)));
    }
    std::optional<QColor> colour(QWidget* parent, const QColor& initial) override
    {
        const QColor c = QColorDialog::getColor(initial, parent);
        // Cancelling the dialog gives an invalid colour.
        return c.isValid() ? std::optional(c) : std::nullopt;
    }
    std::optional<FileDialogChoice> openFileFor(QWidget* parent, const FileDialogRequest& request) override
    {
        return run(parent, request, false);
    }
    std::optional<FileDialogChoice> saveFileFor(QWidget* parent, const FileDialogRequest& request) override
    {
        return run(parent, request, true);
    }
};

QtChoosers g_qt;
// Not owned: whoever installs a chooser must keep it alive while it is in place. Null stands for
// the Qt one.
Choosers* g_current = nullptr;

} // namespace

QString Choosers::StartFolder(const QString& requested)
{
    // A folder the caller names is used as it is, without a test that it exists.
    if (!requested.isEmpty())
        return requested;
    // Tested each time, because the folder may have been removed since it was remembered.
    if (!lastFolder().isEmpty() && QFileInfo(lastFolder()).isDir())
        return lastFolder();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void Choosers::RememberFolderOf(const QString& chosenPath)
{
    // The folder is kept, not the file: "/a/b/c.txt" leaves "/a/b".
    if (!chosenPath.isEmpty())
        lastFolder() = QFileInfo(chosenPath).absolutePath();
}

void Choosers::ForgetLastFolder()
{
    lastFolder().clear();
}

// Serves choosers that override only the plain calls, as saveFileFor does below. The option text,
// the overwrite prompt and the must-exist wish are not passed on, and the option comes back as
// false.
std::optional<FileDialogChoice> Choosers::openFileFor(QWidget* parent, const FileDialogRequest& request)
{
    const std::optional<QString> path = openFile(parent, request.caption, request.dir, request.filter);
    if (!path)
        return std::nullopt;
    return FileDialogChoice{withDefaultSuffix(*path, request.defaultSuffix), false};
}

std::optional<FileDialogChoice> Choosers::saveFileFor(QWidget* parent, const FileDialogRequest& request)
{
    const std::optional<QString> path = saveFile(parent, request.caption, request.dir, request.filter);
    if (!path)
        return std::nullopt;
    return FileDialogChoice{withDefaultSuffix(*path, request.defaultSuffix), false};
}

// The caller gets a dialog that is set up but not yet shown, and has to delete it unless the
// parent's lifetime is enough.
QFileDialog* Choosers::createFileDialog(QWidget* parent, const FileDialogRequest& request, bool save)
{
    auto* dialog = new QFileDialog(parent, request.caption, StartFolder(request.dir), request.filter);
    // Room for the names and the other columns of the detail view, each at least as wide as its title.
    dialog->resize(dialog->sizeHint().expandedTo(QSize(760, 460)));
    if (auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = list->header();
        // Column 0, the names, is left alone. The others can only grow: a width of 60 with a title
        // needing 85 becomes 85, while 100 stays.
        for (int column = 1; column < header->count(); ++column)
            header->resizeSection(column,
                                  std::max(header->sectionSize(column), header->sectionSizeHint(column)));
    }
    // The platform's own dialog cannot take the extra check box.
    if (!request.optionText.isEmpty())
        dialog->setOption(QFileDialog::DontUseNativeDialog);
    if (save) {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    } else {
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        // AnyFile also accepts a typed name that does not exist yet.
        dialog->setFileMode(request.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    }
    dialog->setDefaultSuffix(request.defaultSuffix);
    // Has to follow DontUseNativeDialog above, because the box goes into the layout of Qt's own
    // dialog.
    if (!request.optionText.isEmpty())
        addOptionBox(dialog, request);
    return dialog;
}

FileDialogChoice Choosers::choiceOf(const QFileDialog& dialog)
{
    FileDialogChoice choice;
    const QStringList files = dialog.selectedFiles();
    // Only the first file counts if several are selected.
    if (!files.isEmpty())
        choice.path = withDefaultSuffix(files.front(), dialog.defaultSuffix());
    if (const auto* box = dialog.findChild<QCheckBox*>(QString::fromLatin1(kOptionBoxName)))
        choice.option = box->isChecked();
    return choice;
}

QString Choosers::withDefaultSuffix(const QString& path, const QString& suffix)
{
    // Only the file name is searched for a dot: with the suffix "txt", "/a.b/list" becomes
    // "/a.b/list.txt", while "list.old" stays as it is.
    if (suffix.isEmpty() || path.isEmpty() || QFileInfo(path).fileName().contains(u'.'))
        return path;
    return path + u'.' + suffix;
}

Choosers& Choosers::instance()
{
    return g_current ? *g_current : g_qt;
}

Choosers* Choosers::install(Choosers* choosers)
{
    // The previous chooser is returned so that the caller can put it back later; null is a valid
    // value both ways.
    Choosers* previous = g_current;
    g_current = choosers;
    return previous;
}

} // namespace quillon
