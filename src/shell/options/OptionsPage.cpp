#include "shell/options/OptionsPage.h"

#include "common/MessageBox.h"
#include "shell/options/OptionsForm.h"
#include "widgets/UiText.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

namespace quillon {

void OptionsPage::nameControl(QWidget* control, int id)
{
    control->setObjectName(ui::controlName(id));
}

QCheckBox* OptionsPage::newCheckBox(int id, const QString& text)
{
    auto* box = new QCheckBox(text, this);
    nameControl(box, id);
    return box;
}

QRadioButton* OptionsPage::newRadio(int id, const QString& text)
{
    auto* radio = new QRadioButton(text, this);
    nameControl(radio, id);
    return radio;
}

bool OptionsPage::readWholeNumber(QLineEdit* field, int& value)
{
    if (const std::optional<int> number = OptionsForm::WholeNumber(ui::fromQt(field->text()))) {
        value = *number;
        return true;
    }
    MessageBox::ask(OptionsForm::kNotWholeNumberText, kTitleAttenzione, MessageBox::Icon::Warning,
                    MessageBox::Buttons::Ok);
    field->setFocus();
    field->selectAll();
    return false;
}

} // namespace quillon
