#pragma once

#include "converter/ConverterPage.h"

class QButtonGroup;

namespace quillon {

// "Outlook": the contacts folder of the Outlook installed on this computer, through its automation
// object; the user chooses which of its properties becomes the description. Where the platform has no
// automation the page only tells how to export the contacts for the other pages, and cannot convert.
class OutlookConverterPage : public ConverterPage
{
    Q_OBJECT
public:
    explicit OutlookConverterPage(QWidget* parent = nullptr);

    // Succeeds once the contacts were read, whether or not the user then saved them.
    bool Convert() override;
    // Ready to convert only where Outlook can be reached.
    void Activate() override;

    QButtonGroup* descriptionChoice() const { return m_description; }

private:
    QButtonGroup* m_description;
};

} // namespace quillon
