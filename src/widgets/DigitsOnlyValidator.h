#pragma once

#include <QValidator>

class QLineEdit;

namespace quillon {

// Phone number fields: whatever is typed or pasted keeps its digits only ("347 123-4567" pasted gives
// "3471234567"). A value the program puts in (a stored contact) is shown as it is.
class DigitsOnlyValidator : public QValidator
{
    Q_OBJECT
public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override;

    // Gives each field a validator of its own.
    static void install(std::initializer_list<QLineEdit*> fields);
    // Shows a stored value as it is, past the field's validator (Qt would filter it).
    static void setStoredText(QLineEdit* field, const QString& text);
};

} // namespace quillon
