#pragma once

#include "converter/ConverterPage.h"

class QButtonGroup;

namespace quillon {

// "Outlook": the contacts folder of the Outlook installed on this computer, through its automation
// object; the user chooses which of its properties becomes the description.
class OutlookConverterPage : public ConverterPage
{
    Q_OBJECT
public:
    explicit OutlookConverterPage(QWidget* parent = nullptr);

    // Succeeds once the contacts were read, whether or not the user then saved them.
    bool Convert() override;

    QButtonGroup* descriptionChoice() const { return m_description; }

private:
    QButtonGroup* m_description;
};

} // namespace quillon
