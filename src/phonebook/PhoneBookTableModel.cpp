/*
 * Feeds Qt views with rows from a shared ascending order of contact pointers that the phonebook
 * hands out. A change notification leads to Rebuild, which fetches a new order; a column click or
 * a view's sort request leads to SetSort, which sorts a private copy or merely flips the
 * direction. Lookups by row go through GetContactAt and RowOfPosition, so descending order needs
 * no second list. Order and content change between beginResetModel and endResetModel, so that
 * views drop their old indexes.
 */
#include "phonebook/PhoneBookTableModel.h"

#include "common/QtText.h"
#include "contact/Contact.h"
#include "phonebook/ContactSort.h"
#include "phonebook/PhoneBook.h"

namespace quillon {

namespace {

// Indexed by column, so the order must match the cases of CellText.
const char* const kTitles[PhoneBookTableModel::kColumns] = {
    "Ordine", "Nome", "Cognome", "Descrizione", "Int.", "Op.", "Numero", "Email", "Data di Nascita"};

} // namespace

PhoneBookTableModel::PhoneBookTableModel(PhoneBook& phoneBook, QObject* parent)
    : QAbstractTableModel(parent), m_phoneBook(phoneBook)
{
    // The destructor takes this registration back, so the phonebook has to outlive the model.
    m_phoneBook.AddObserver(this);
    Rebuild();
}

PhoneBookTableModel::~PhoneBookTableModel()
{
    m_phoneBook.RemoveObserver(this);
}

int PhoneBookTableModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_view->size());
}

int PhoneBookTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

std::string PhoneBookTableModel::CellText(const Contact& c, int column)
{
    switch (column) {
    // The second text is split in two because a hex escape swallows the hex digits after it:
    // written together, \x851 would be one escape too large for a char. The n in the first text is
    // no hex digit and ends the escape by itself.
    case 0:
        // Stand-in for the two pictures: parts from the first to the last, or the other way round.
        return c.ordine == 1 ? "1\x85n"
                             : "n\x85"
                               "1";
    case 1:
        return c.nome;
    case 2:
        return c.cognome;
    case 3:
        return c.descrizione;
    case 4:
        return c.intpref;
    case 5:
        return c.oppref;
    case 6:
        return c.numero;
    case 7:
        return c.email;
    case 8:
        // A date whose value is 0.0 gives an empty cell instead of a formatted date.
        return c.dataNascita.value == 0.0 ? std::string() : c.dataNascita.format("%d-%m-%Y");
    default:
        return {};
    }
}

std::string PhoneBookTableModel::TooltipText(const Contact& contact)
{
    std::string text = contact.GetDisplayText();
    // The cut counts bytes: a text of 100 keeps its first 80.
    if (text.size() > kTooltipLength)
        text.resize(kTooltipLength);
    return text;
}

QVariant PhoneBookTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() < 0 || index.column() >= kColumns)
        return {};
    const int column = index.column();
    if (role == Qt::TextAlignmentRole) {
        const bool centred = column == 0 || column == 8;
        return QVariant::fromValue(
            Qt::Alignment((centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    // Other roles leave before the contact is looked up, since that lookup may search the
    // phonebook.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != OrderRole)
        return {};
    const Contact* contact = GetContactAt(index.row());
    if (!contact)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return toQString(CellText(*contact, column));
    case Qt::ToolTipRole:
        return toQString(TooltipText(*contact));
    // Only OrderRole can arrive here, as the test above lets no other role through.
    default:
        return static_cast<int>(contact->ordine);
    }
}

QVariant PhoneBookTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(kTitles[section]);
    if (role == Qt::TextAlignmentRole) {
        // The same two columns are centred as in data, so titles line up with their cells.
        const bool centred = section == 0 || section == 8;
        return QVariant::fromValue(
            Qt::Alignment((centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    return {};
}

void PhoneBookTableModel::sort(int column, Qt::SortOrder order)
{
    SetSort(column, order == Qt::AscendingOrder);
}

void PhoneBookTableModel::OnPhoneBookChanged()
{
    // A list made after the change (the pages are built while the phonebook loads) shows it already.
    if (m_phoneBook.Revision() == m_builtRevision)
        return;
    Rebuild();
}

void PhoneBookTableModel::ColumnClicked(int column)
{
    if (column < 0 || column >= kColumns)
        return;
    // With column 1 ascending, a click on it turns it descending; a click on column 2 then starts
    // ascending again.
    if (column != m_sortColumn)
        SetSort(column, true);
    else
        SetSort(column, !m_ascending);
}

void PhoneBookTableModel::SetSort(int column, bool ascending)
{
    if (column < 0 || column >= kColumns)
        return;
    // A reset makes views lose their selection, so a request for the order already shown stops
    // here.
    if (column == m_sortColumn && ascending == m_ascending)
        return;
    beginResetModel();
    // A mere change of direction leaves m_view alone, because RowOfPosition mirrors the rows.
    const bool resort = column != m_sortColumn;
    m_sortColumn = column;
    m_ascending = ascending;
    if (resort)
        Resort();
    endResetModel();
}

const Contact* PhoneBookTableModel::GetContactAt(int row) const
{
    if (row < 0 || row >= static_cast<int>(m_view->size()))
        return nullptr;
    const Contact* contact = (*m_view)[static_cast<size_t>(RowOfPosition(row))];
    // While notifications are suspended contacts may go without a rebuild; never read one that went.
    if (m_phoneBook.NotificationsSuspended() && m_phoneBook.FindNode(contact) == m_phoneBook.End())
        return nullptr;
    return contact;
}

int PhoneBookTableModel::RowOfPosition(int position) const
{
    // With 5 contacts in descending order, position 0 maps to 4, 1 to 3 and 4 to 0. The mapping is
    // its own inverse, which is why PositionOfRow can call it too.
    return m_ascending ? position : static_cast<int>(m_view->size()) - 1 - position;
}

void PhoneBookTableModel::Rebuild()
{
    beginResetModel();
    // Noted so that OnPhoneBookChanged can skip a notification about a state that is already
    // shown.
    m_builtRevision = m_phoneBook.Revision();
    m_view = m_phoneBook.SortedBy(m_sortColumn);
    ++m_rebuilds;
    endResetModel();
}

void PhoneBookTableModel::Resort()
{
    // The shared order stays as it is for the other lists: this list sorts a copy of its own.
    auto resorted = std::make_shared<std::vector<const Contact*>>(*m_view);
    // The sort does not look at m_ascending: the view is kept ascending and turned round on
    // reading.
    ContactSort::Sort(*resorted, m_sortColumn);
    m_view = std::move(resorted);
}

} // namespace quillon
