#pragma once

#include "converter/ConverterPage.h"

class QPlainTextEdit;

namespace quillon {

// "Outlook Express": nothing to read directly; the steps to export its address book as a CSV file for
// the "File CSV" page.
class OutlookExpressConverterPage : public ConverterPage
{
    Q_OBJECT
public:
    explicit OutlookExpressConverterPage(QWidget* parent = nullptr);

    // Only reminds the user of the steps: converts nothing.
    bool Convert() override;
    void Activate() override;

    QPlainTextEdit* stepsText() const { return m_steps; }

private:
    QPlainTextEdit* m_steps;
};

} // namespace quillon
