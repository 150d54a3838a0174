#pragma once

class QTableView;
class QWidget;

namespace quillon {

class ContactListView;
class PhoneBook;
class PhoneBookTableModel;

// "C&erca contatti ...": asks for the search, applies it to the selection of the list's rows, focuses
// the last row found and scrolls the first selected row into view. False when the user cancelled.
bool RunContactSearch(QWidget* parent, PhoneBookTableModel& model, QTableView& view);
bool RunContactSearch(QWidget* parent, ContactListView& list);

// "Ce&rca numeri duplicati": shows each group of contacts sharing a number and removes what the user
// drops; the views rebuild once at the end. Says so when there is no group.
void RunDuplicateSearch(QWidget* parent, PhoneBook& phoneBook, PhoneBookTableModel& model, QTableView& view);
void RunDuplicateSearch(QWidget* parent, PhoneBook& phoneBook, ContactListView& list);

} // namespace quillon
