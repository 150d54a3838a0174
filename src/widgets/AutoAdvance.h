#pragma once

#include <QObject>

class QLineEdit;

namespace quillon {

// Moves the focus from one field to the next once typing makes the first one a given number of
// characters long (prefixes of a phone number). Only typing that makes the field grow to that length
// moves on: deleting back to it, or a value set by the program, does not. Owned by the first field.
class AutoAdvance : public QObject
{
    Q_OBJECT
public:
    // selectTarget: the next field's content is selected when the focus arrives.
    AutoAdvance(QLineEdit* from, int length, QLineEdit* to, bool selectTarget);

private:
    void onTextChanged(const QString& text);
    void onTextEdited(const QString& text);

    QLineEdit* m_from;
    QLineEdit* m_to;
    int m_length;
    bool m_selectTarget;
    // The field's length before the edit being reported.
    qsizetype m_previous;
};

} // namespace quillon
