#pragma once

#include "converter/ConverterPage.h"

class QLineEdit;

namespace quillon {

// "File OmniSMS 3": the contacts.ini of OmniSMS 3.
class OmniSmsConverterPage : public ConverterPage
{
    Q_OBJECT
public:
    explicit OmniSmsConverterPage(QWidget* parent = nullptr);

    bool Convert() override;

    QLineEdit* pathEdit() const { return m_path; }
    // Where OmniSMS 3 keeps its contacts on this system; empty when that is nowhere to be found.
    static QString DefaultPath();

private:
    QLineEdit* m_path;
};

} // namespace quillon
