/*
 * Lets the user choose a folder by clicking in a tree or typing a path, with the text field as the
 * only result. A click flows one way: the selection handler writes the path to the status line and
 * the field, and the field's change signal then switches the OK button. Typed text never moves the
 * tree. The starting folder is kept centred by a flag that the user's first selection or scroll
 * action clears.
 */
#include "shell/FolderPickerDialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace quillon {

FolderPickerDialog::FolderPickerDialog(const QString& title, const QString& instruction,
                                       const QString& startFolder, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    setObjectName(QStringLiteral("folderPicker"));

    m_instruction = new QLabel(instruction, this);
    m_instruction->setObjectName(QStringLiteral("instruction"));
    m_instruction->setWordWrap(true);

    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("pathEdit"));
    // The limit holds for text set by the code as well as for typed text.
    m_path->setMaxLength(kMaxPath);
    m_path->setAccessibleName(QStringLiteral("Cartella"));

    m_model = new QFileSystemModel(this);
    m_model->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot | QDir::Hidden);
    m_model->setReadOnly(true);
    // An empty root leaves the whole file system in the tree, drives included; the model loads
    // nothing until a root is set.
    m_model->setRootPath(QString());

    m_tree = new QTreeView(this);
    m_tree->setObjectName(QStringLiteral("folderTree"));
    m_tree->setAccessibleName(QStringLiteral("Cartelle"));
    m_tree->setModel(m_model);
    m_tree->setHeaderHidden(true);
    // Column 0 is the name; size, type and date are of no use for choosing a folder.
    for (int column = 1; column < m_model->columnCount(); ++column)
        m_tree->hideColumn(column);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setSortingEnabled(true);
    m_tree->sortByColumn(0, Qt::AscendingOrder);
    m_tree->header()->setStretchLastSection(true);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("statusLine"));
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_status->setTextFormat(Qt::PlainText);

    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    m_ok->setObjectName(QStringLiteral("okButton"));
    m_ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Annulla"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_instruction);
    layout->addWidget(m_path);
    layout->addWidget(m_tree, 1);
    layout->addWidget(m_status);
    layout->addWidget(buttons);
    resize(420, 460);

    // The selection model comes with setModel above, so this connection has to be made after it.
    connect(m_tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &FolderPickerDialog::onSelectionChanged);
    connect(m_path, &QLineEdit::textChanged, this, &FolderPickerDialog::onPathChanged);

    // This runs with the handlers already connected, so selecting the starting folder also calls
    // onSelectionChanged; startAt allows for that.
    startAt(startFolder.isEmpty() ? QDir::currentPath() : startFolder);
    // textChanged reports changes only, so the OK button is set here from whatever text the field
    // ended up with.
    onPathChanged(m_path->text());

    // The folders arrive and are sorted after the dialog shows: keep the starting folder in view until
    // the user moves in the tree.
    connect(m_model, &QAbstractItemModel::layoutChanged, this, [this] {
        if (m_keepStartInView)
            m_tree->scrollTo(m_tree->currentIndex(), QAbstractItemView::PositionAtCenter);
    });
    // actionTriggered comes from the user's scrolling, not from the value changes that scrollTo
    // makes, so the centring above does not clear its own flag.
    connect(m_tree->verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this] { m_keepStartInView = false; });
}

QString FolderPickerDialog::path() const
{
    return m_path->text();
}

// Cancelling and closing the window both give nothing. The returned path is not checked for
// existence, so the caller must be ready for a folder that is still to be created.
std::optional<QString> FolderPickerDialog::pick(QWidget* parent, const QString& title,
                                                const QString& instruction, const QString& startFolder)
{
    FolderPickerDialog dialog(title, instruction, startFolder, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.path();
}

void FolderPickerDialog::startAt(const QString& folder)
{
    // The tree shows the nearest folder that exists; the field keeps the starting folder itself, which
    // may be one still to be created.
    QString existing = QDir::cleanPath(QDir(folder).absolutePath());
    // With only /srv present, /srv/a/b is tried first, then /srv/a, and the climb ends at /srv.
    while (!QFileInfo(existing).isDir()) {
        const QString parentPath = QFileInfo(existing).path();
        // A root is its own parent, so a drive that is not there ends the loop here instead of
        // repeating for ever.
        if (parentPath == existing)
            break;
        existing = parentPath;
    }
    const QModelIndex index = m_model->index(existing);
    if (index.isValid()) {
        // Only the ancestors are expanded; the folder itself is selected but stays closed.
        for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
            m_tree->expand(up);
        m_tree->setCurrentIndex(index);
        // The tree scrolls once it has its size.
        QTimer::singleShot(0, this,
                           [this, index] { m_tree->scrollTo(index, QAbstractItemView::PositionAtCenter); });
    }
    // These two lines must follow setCurrentIndex: its selection signal has just put the existing
    // folder in the field and cleared the flag.
    m_path->setText(folder);
    m_keepStartInView = true;
}

void FolderPickerDialog::onSelectionChanged()
{
    m_keepStartInView = false;
    const QModelIndexList selected = m_tree->selectionModel()->selectedIndexes();
    QString path;
    // With no selection the path stays empty, which empties the field and so disables OK.
    if (!selected.isEmpty())
        path = m_model->filePath(selected.first());
    // Only an item that is a folder of the file system gives a path.
    if (!path.isEmpty() && !QFileInfo(path).isAbsolute())
        path.clear();
    m_status->setText(path);
    m_path->setText(path);
}

void FolderPickerDialog::onPathChanged(const QString& text)
{
    // Only emptiness is tested here; a path that does not exist is accepted.
    m_ok->setEnabled(!text.isEmpty());
}

} // namespace quillon
