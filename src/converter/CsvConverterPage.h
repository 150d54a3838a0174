#pragma once

#include "converter/ConverterPage.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace quillon {

// "File CSV": a delimited text file, its columns matched to the contact's fields in the mapping dialog.
class CsvConverterPage : public ConverterPage
{
    Q_OBJECT
public:
    explicit CsvConverterPage(QWidget* parent = nullptr);

    bool Convert() override;

    QLineEdit* pathEdit() const { return m_path; }
    QCheckBox* headerBox() const { return m_header; }
    // The delimiters in the order they are offered: tab, comma, semicolon, other.
    QRadioButton* delimiterButton(int index) const { return m_delimiters[index]; }
    QLineEdit* otherDelimiterEdit() const { return m_other; }

private:
    // The delimiter chosen; the "altro" field is read as it is now.
    std::string delimiter() const;

    QLineEdit* m_path;
    QCheckBox* m_header;
    QRadioButton* m_delimiters[4];
    QLineEdit* m_other;
};

} // namespace quillon
