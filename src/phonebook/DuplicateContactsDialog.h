#pragma once

#include "phonebook/DuplicateFinder.h"

#include <QDialog>

#include <functional>
#include <vector>

class QTableWidget;

namespace quillon {

// "Seleziona i contatti..." (dialog 132): one group of contacts sharing a number; the user picks the
// ones to remove or to keep.
class DuplicateContactsDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kDialogId = 132;
    static constexpr int kList = 1000;
    static constexpr int kRemoveSelected = 1012;
    static constexpr int kKeepSelected = 3;
    static constexpr int kKeepAll = 2;

    // The texts of the group are copied: the dialog keeps no pointer to a contact.
    explicit DuplicateContactsDialog(const DuplicateFinder::Group& group, QWidget* parent = nullptr);

    QTableWidget* list() const { return m_list; }
    // What the user chose; "Mantieni tutti i contatti" whenever the dialog was not closed by one of
    // the other two buttons.
    DuplicateFinder::Choice choice() const;
    // One flag per member of the group, in the order shown.
    std::vector<char> selectedFlags() const;

    struct Result
    {
        DuplicateFinder::Choice choice = DuplicateFinder::KeepAll;
        std::vector<char> selected;
    };

    // How Ask runs the dialog: modally, unless a test installs its own runner, which acts on the
    // dialog (selects rows, clicks a button) and returns.
    using Runner = std::function<void(DuplicateContactsDialog& dialog)>;
    // Returns the previous runner; an empty one restores the modal dialog.
    static Runner SetRunner(Runner runner);
    static Result Ask(QWidget* parent, const DuplicateFinder::Group& group);

private:
    void choose(DuplicateFinder::Choice choice);

    QTableWidget* m_list;
    DuplicateFinder::Choice m_choice = DuplicateFinder::KeepAll;
};

} // namespace quillon
