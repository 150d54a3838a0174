#pragma once

#include "converter/ConverterPage.h"

class QButtonGroup;
class QLineEdit;

namespace quillon {

// "vCard": a file of vCards as phones and address books export them; the user chooses whether the
// note or the organisation becomes the description.
class VCardConverterPage : public ConverterPage
{
    Q_OBJECT
public:
    explicit VCardConverterPage(QWidget* parent = nullptr);

    bool Convert() override;

    QLineEdit* pathEdit() const { return m_path; }
    QButtonGroup* descriptionChoice() const { return m_description; }

private:
    QLineEdit* m_path;
    QButtonGroup* m_description;
};

} // namespace quillon
