#pragma once

#include "converter/ConverterPage.h"

class QButtonGroup;
class QLineEdit;

namespace quillon {

// "Nokia Data Suite": the contacts exported by Nokia Data Suite 1.0 or 3.0.
class NokiaConverterPage : public ConverterPage
{
    Q_OBJECT
public:
    explicit NokiaConverterPage(QWidget* parent = nullptr);

    bool Convert() override;

    QLineEdit* pathEdit() const { return m_path; }
    QButtonGroup* versionChoice() const { return m_version; }

private:
    QLineEdit* m_path;
    // Both versions export alike; the choice tells the user which export steps apply.
    QButtonGroup* m_version;
};

} // namespace quillon
