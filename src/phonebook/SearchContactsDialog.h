#pragma once

#include "phonebook/ContactSearch.h"

#include <QDialog>

#include <functional>
#include <optional>

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QLineEdit;

namespace quillon {

// "Cerca i contatti..." (dialog 239): one condition on one contact field and how its result combines
// with the rows already selected.
class SearchContactsDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kDialogId = 239;
    static constexpr int kFieldList = 1193;
    static constexpr int kConditionList = 1194;
    static constexpr int kTextEdit = 1195;
    static constexpr int kDatePicker = 1196;
    static constexpr int kFirstMode = 1198; // the four modes are 1198 to 1201

    explicit SearchContactsDialog(QWidget* parent = nullptr);

    // The search as the dialog stands: field and condition -1 when none is chosen; Windows-1252 text.
    ContactSearch search() const;

    QComboBox* fieldList() const { return m_field; }
    QComboBox* conditionList() const { return m_condition; }
    QLineEdit* textEdit() const { return m_text; }
    QDateEdit* datePicker() const { return m_date; }

    // "Cerca": a field typed by hand is taken first.
    void accept() override;

    // How Ask runs the dialog: modally, unless a test installs its own runner, which fills the dialog
    // and returns true for "Cerca".
    using Runner = std::function<bool(SearchContactsDialog& dialog)>;
    // Returns the previous runner; an empty one restores the modal dialog.
    static Runner SetRunner(Runner runner);
    // The search chosen, or nothing for "Cancella".
    static std::optional<ContactSearch> Ask(QWidget* parent);

private:
    void onFieldChanged(int index);
    void takeTypedField();
    int chosenCondition() const;

    QComboBox* m_field;
    QComboBox* m_condition;
    QLineEdit* m_text;
    QDateEdit* m_date;
    QButtonGroup* m_modes;
    // The field whose conditions the condition list holds; -1 while it holds the one empty entry.
    int m_conditionsOf = -1;
    // The user typed in the field list since a field was last taken.
    bool m_fieldTyped = false;
};

} // namespace quillon
