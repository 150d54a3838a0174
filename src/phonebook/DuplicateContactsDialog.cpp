/*
 * Shows one group of contacts with the same number in a read-only table and reports which rows
 * were selected and which button closed the dialog. Ask builds the dialog, runs it through exec or
 * the installed runner, and reads choice and selectedFlags while the table still exists. The
 * constructor copies the texts into table items and ties the two selection buttons to choose,
 * which stores the choice before accepting. The flags match the group by position because rows are
 * filled in group order and sorting is not turned on.
 */
#include "phonebook/DuplicateContactsDialog.h"

#include "widgets/UiText.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

namespace quillon {

namespace {

// Same order as the columns in cell(), and as many entries as kColumns: a new column has to be
// added in all three places.
const char* const kTitles[] = {"Nome", "Cognome", "Descrizione", "Int.", "Op.", "Numero", "Email"};
constexpr int kColumns = 7;
// Beyond these the list scrolls instead of the dialog growing.
constexpr int kMaxListWidth = 860;
constexpr int kMaxVisibleRows = 8;

// One runner for the whole program, created on first use. While it is empty, Ask shows the modal
// dialog.
DuplicateContactsDialog::Runner& runner()
{
    static DuplicateContactsDialog::Runner r;
    return r;
}

// Returns a reference into the contact, so the contact must outlive its use. Column 6 (Email) is
// served by the default branch, as any number outside 0 to 5 would be.
const std::string& cell(const Contact& c, int column)
{
    switch (column) {
    case 0:
        return c.nome;
    case 1:
        return c.cognome;
    case 2:
        return c.descrizione;
    case 3:
        return c.intpref;
    case 4:
        return c.oppref;
    case 5:
        return c.numero;
    default:
        return c.email;
    }
}

} // namespace

DuplicateContactsDialog::DuplicateContactsDialog(const DuplicateFinder::Group& group, QWidget* parent)
    : QDialog(parent), m_list(new QTableWidget(static_cast<int>(group.size()), kColumns, this))
{
    setObjectName(QStringLiteral("d%1").arg(kDialogId));
    setWindowTitle(QStringLiteral("Seleziona i contatti..."));

    ui::setControlId(m_list, kList);
    m_list->setAccessibleName(QStringLiteral("Contatti con lo stesso numero"));
    QStringList titles;
    for (const char* title : kTitles)
        titles << QString::fromUtf8(title);
    m_list->setHorizontalHeaderLabels(titles);
    m_list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_list->horizontalHeader()->setHighlightSections(false);
    m_list->verticalHeader()->hide();
    m_list->setShowGrid(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setWordWrap(false);
    // Row i shows group[i]; selectedFlags and DuplicateFinder::Resolve depend on that match. The
    // table takes ownership of each item.
    for (int row = 0; row < static_cast<int>(group.size()); ++row) {
        for (int column = 0; column < kColumns; ++column)
            m_list->setItem(row, column, new QTableWidgetItem(ui::toQt(cell(*group[row], column))));
    }
    // Sizes are measured from the contents, so this has to follow the filling loop and precede the
    // reading of row heights below.
    m_list->resizeColumnsToContents();
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->resizeRowsToContents();

    // Tall and wide enough to show the group without scrolling, up to a limit.
    const int rows = std::min(static_cast<int>(group.size()), kMaxVisibleRows);
    int height = m_list->horizontalHeader()->height() + 2 * m_list->frameWidth();
    // Adds the real row heights: a group of 3 gives three rows, a group of 20 stops at eight.
    for (int row = 0; row < rows; ++row)
        height += m_list->rowHeight(row);
    int width = 2 * m_list->frameWidth() + m_list->horizontalHeader()->length();
    // The scroll bar takes width only when some rows stay out of sight, so from nine members on.
    if (static_cast<int>(group.size()) > rows)
        width += m_list->verticalScrollBar()->sizeHint().width();
    m_list->setMinimumSize(std::min(width, kMaxListWidth), height);

    auto* remove = new QPushButton(QStringLiteral("Rimuovi i contatti selezionati"), this);
    ui::setControlId(remove, kRemoveSelected);
    auto* keep = new QPushButton(QStringLiteral("Mantieni i contatti selezionati"), this);
    ui::setControlId(keep, kKeepSelected);
    auto* keepAll = new QPushButton(QStringLiteral("Mantieni tutti i contatti"), this);
    ui::setControlId(keepAll, kKeepAll);
    // Enter keeps everything: removing takes a deliberate click.
    remove->setAutoDefault(false);
    // Push buttons in a dialog are auto-default: left so, these two would answer Enter whenever
    // they had the focus.
    keep->setAutoDefault(false);
    keepAll->setDefault(true);
    connect(remove, &QPushButton::clicked, this, [this] { choose(DuplicateFinder::RemoveSelected); });
    connect(keep, &QPushButton::clicked, this, [this] { choose(DuplicateFinder::KeepSelected); });
    // Needs no stored choice: a rejected dialog already reads as KeepAll in choice().
    connect(keepAll, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(remove);
    buttons->addWidget(keep);
    buttons->addWidget(keepAll);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    // Opens as small as the group allows; the user may enlarge it.
    resize(minimumSizeHint());
}

void DuplicateContactsDialog::choose(DuplicateFinder::Choice choice)
{
    // Stored before accept(), which ends exec and lets Ask read the choice.
    m_choice = choice;
    accept();
}

DuplicateFinder::Choice DuplicateContactsDialog::choice() const
{
    // m_choice counts only after an accept, so Esc or the window's close button gives KeepAll.
    return result() == QDialog::Accepted ? m_choice : DuplicateFinder::KeepAll;
}

std::vector<char> DuplicateContactsDialog::selectedFlags() const
{
    std::vector<char> flags(static_cast<size_t>(m_list->rowCount()), 0);
    // The selection is a list of ranges with inclusive ends. In a table of five rows, ranges 0-1
    // and 3-3 give the flags 1, 1, 0, 1, 0; a row covered by two ranges is simply set twice.
    for (const QItemSelectionRange& range : m_list->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            flags[static_cast<size_t>(row)] = 1;
    }
    return flags;
}

DuplicateContactsDialog::Runner DuplicateContactsDialog::SetRunner(Runner r)
{
    // The old runner is moved out before the new one takes its place, so the caller can put it
    // back later.
    Runner previous = std::move(runner());
    runner() = std::move(r);
    return previous;
}

DuplicateContactsDialog::Result DuplicateContactsDialog::Ask(QWidget* parent,
                                                             const DuplicateFinder::Group& group)
{
    DuplicateContactsDialog dialog(group, parent);
    if (runner())
        runner()(dialog);
    else
        dialog.exec();
    return Result{dialog.choice(), dialog.selectedFlags()};
}

} // namespace quillon
