#pragma once

#include "contact/Contact.h"

#include <QDialog>

#include <functional>
#include <optional>

class QCheckBox;
class QDateTimeEdit;
class QLineEdit;
class QRadioButton;

namespace quillon {

// The contact dialog (dialog 217), used to add and to edit a contact. The caller sets the title.
// While the number is typed the focus moves on by itself: from the international prefix after two
// characters, from the operator prefix after three.
class ContactDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kDialogId = 217;
    static constexpr int kNome = 1094;
    static constexpr int kCognome = 1167;
    static constexpr int kDescrizione = 1079;
    static constexpr int kIntpref = 1130;
    static constexpr int kOppref = 1168;
    static constexpr int kNumero = 1169;
    static constexpr int kEmail = 1166;
    static constexpr int kDataNascita = 1165;
    static constexpr int kFirstToLast = 1186;
    static constexpr int kLastToFirst = 1126;

    static constexpr int kIntprefMax = 3;
    static constexpr int kOpprefMax = 5;
    static constexpr int kNumeroMax = 10;

    // Opens with a new contact's values: international prefix "39", birth date now, first to last.
    explicit ContactDialog(QWidget* parent = nullptr);

    // A new contact as the dialog offers it: international prefix "39", no birth date, first to last.
    static Contact NewContact();

    void setContact(const Contact& contact);
    // The contact as typed; fields the dialog does not show come from the contact last set.
    Contact contact() const;

    // The birth date's check box: a contact may have no birth date, and editing it keeps it so.
    QCheckBox* birthDateSet() const { return m_birthDateSet; }

    // How Ask runs the dialog: modally, unless a test installs its own runner.
    using Runner =
        std::function<std::optional<Contact>(QWidget* parent, const QString& title, const Contact& initial)>;
    // Returns the previous runner; an empty one restores the modal dialog.
    static Runner SetRunner(Runner runner);
    // The contact confirmed with OK, or nothing when the user cancelled.
    static std::optional<Contact> Ask(QWidget* parent, const QString& title, const Contact& initial);

protected:
    void showEvent(QShowEvent* event) override;

private:
    Contact m_initial;
    QLineEdit* m_nome;
    QLineEdit* m_cognome;
    QLineEdit* m_descrizione;
    QLineEdit* m_intpref;
    QLineEdit* m_oppref;
    QLineEdit* m_numero;
    QLineEdit* m_email;
    QCheckBox* m_birthDateSet;
    QDateTimeEdit* m_dataNascita;
    QRadioButton* m_firstToLast;
    QRadioButton* m_lastToFirst;
};

} // namespace quillon
