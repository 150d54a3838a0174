#pragma once

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace quillon {

struct OptionsForm;

// One page of the options dialog: shows its part of the form and gives it back.
class OptionsPage : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual void Load(const OptionsForm& form) = 0;
    virtual void Store(OptionsForm& form) const = 0;
    // Whole-number fields: false, after telling the user and putting the focus on the field, when one
    // does not hold a whole number. The dialog then keeps this page open.
    virtual bool Validate() { return true; }

protected:
    // Controls are named by their number, as tests find them ("c<id>"). The numbers repeat across the
    // program's windows, so a string-table entry of the same number is not taken as their tooltip here.
    static void nameControl(QWidget* control, int id);
    QCheckBox* newCheckBox(int id, const QString& text);
    QRadioButton* newRadio(int id, const QString& text);
    // A whole-number field: true with the value, or false after the message, with the field focused.
    bool readWholeNumber(QLineEdit* field, int& value);
};

} // namespace quillon
