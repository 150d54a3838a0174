/*
 * Reduces what is typed or pasted into a line edit to the digits 0 to 9, by rewriting the text
 * during validation instead of refusing it.
 */
#include "widgets/DigitsOnlyValidator.h"

#include <QLineEdit>

namespace quillon {

QValidator::State DigitsOnlyValidator::validate(QString& input, int& pos) const
{
    QString digits;
    digits.reserve(input.size());
    int newPos = 0;
    for (int i = 0; i < input.size(); ++i) {
        const QChar c = input.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits.append(c);
            // Only digits kept before the cursor count towards its new place: "34a7" with the
            // cursor at 3 becomes "347" with it at 2.
            if (i < pos)
                ++newPos;
        }
    }
    input = digits;
    pos = newPos;
    return Acceptable;
}

void DigitsOnlyValidator::install(std::initializer_list<QLineEdit*> fields)
{
    for (QLineEdit* field : fields)
        field->setValidator(new DigitsOnlyValidator(field));
}

void DigitsOnlyValidator::setStoredText(QLineEdit* field, const QString& text)
{
    const QValidator* validator = field->validator();
    // Clearing the validator does not delete it, since its owner is the field, so the same object
    // can go back afterwards.
    field->setValidator(nullptr);
    field->setText(text);
    field->setValidator(validator);
}

} // namespace quillon
