#pragma once

#include "converter/ConverterSources.h"
#include "converter/FieldMapping.h"

#include <QDialog>

#include <array>
#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;

namespace quillon {

// "Corrispondenza campi": which column of a CSV file fills which field of a contact. Each field has a
// drop-down of the file's column names in file order, with an empty entry for none, and beside it the
// chosen column's example value. A column named for a field is chosen for it from the start.
class FieldMappingDialog : public QDialog
{
    Q_OBJECT
public:
    FieldMappingDialog(const CsvSource::Preview& preview, QWidget* parent = nullptr);

    FieldMapping mapping() const;
    // The drop-down and the example of a field (FieldMapping::Field).
    QComboBox* choice(int field) const { return m_choices[field]; }
    QLineEdit* example(int field) const { return m_examples[field]; }

    // How Ask runs the dialog: modally, unless a test installs a runner that works the dialog itself
    // and leaves it accepted or rejected.
    using Runner = std::function<void(FieldMappingDialog&)>;
    // Returns the previous runner; an empty one restores the modal dialog.
    static Runner SetRunner(Runner runner);
    // The mapping chosen; nothing when the user cancelled.
    static std::optional<FieldMapping> Ask(QWidget* parent, const CsvSource::Preview& preview);

private:
    void showExample(int field);

    std::vector<std::string> m_exampleValues;
    std::array<QComboBox*, FieldMapping::kFieldCount> m_choices{};
    std::array<QLineEdit*, FieldMapping::kFieldCount> m_examples{};
};

} // namespace quillon
