#pragma once

#include "shell/CommandTarget.h"

#include <QWidget>

namespace quillon {

class PhoneBook;

// The third page of the main window, "Rubrica": the phonebook list and its commands.
class CRubricaPage : public QWidget, public CommandTarget
{
    Q_OBJECT
public:
    explicit CRubricaPage(PhoneBook& phoneBook, QWidget* parent = nullptr);

    PhoneBook& phoneBook() const { return m_phoneBook; }
    bool HandleCommand(int id) override;

private:
    PhoneBook& m_phoneBook;
};

} // namespace quillon
