/*
 * Lets the user match the columns of a CSV file to contact fields and returns the match as a
 * FieldMapping. Ask builds the dialog from a preview, runs it modally or through the installed
 * runner, and reads mapping() only after acceptance. The constructor makes one row per field and
 * preselects what FieldMapping::FromColumnNames recognises. Each drop-down entry carries its
 * column index as item data, -1 for none; showExample and mapping() both read that data, never the
 * entry's position.
 */
#include "converter/FieldMappingDialog.h"

#include "converter/ConverterWindowTexts.h"
#include "widgets/AppIcons.h"
#include "widgets/UiText.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace quillon {

namespace {

namespace T = ConverterWindowTexts;

// The runner lives in a function-local static, created empty on first use, so it needs no
// initialisation order and is shared by every Ask.
FieldMappingDialog::Runner& runner()
{
    static FieldMappingDialog::Runner r;
    return r;
}

// The non-empty column names with their indexes, in the file's order: the order the user knows them in.
std::vector<std::pair<QString, int>> namedColumns(const std::vector<std::string>& columns)
{
    // The index stored is the one in the full column list: {"Nome", "", "E-mail"} gives indexes 0
    // and 2, so skipping the unnamed column does not shift the later ones.
    std::vector<std::pair<QString, int>> named;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (!columns[i].empty())
            named.emplace_back(ui::toQt(columns[i]), static_cast<int>(i));
    }
    return named;
}

} // namespace

FieldMappingDialog::FieldMappingDialog(const CsvSource::Preview& preview, QWidget* parent)
    : QDialog(parent), m_exampleValues(preview.examples)
{
    setObjectName(QStringLiteral("fieldMappingDialog"));
    setWindowTitle(ui::text(T::kCaptionMapping));
    setWindowIcon(AppIcons::windowIcon());

    const std::vector<std::pair<QString, int>> columns = namedColumns(preview.columns);
    const FieldMapping named = FieldMapping::FromColumnNames(preview.columns);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(ui::text(T::kColumnHeading), this), 0, 1);
    grid->addWidget(new QLabel(ui::text(T::kExampleHeading), this), 0, 2);
    for (int field = 0; field < FieldMapping::kFieldCount; ++field) {
        auto* box = new QComboBox(this);
        box->setObjectName(QStringLiteral("choice%1").arg(field));
        // The empty entry comes first, so position 0 means no column, and its -1 is what
        // FieldMapping uses for a field left alone.
        box->addItem(QString(), -1);
        for (const auto& [name, index] : columns)
            box->addItem(name, index);
        // The box is sized for a fixed number of characters, so a very long column name cannot
        // stretch the dialog.
        box->setMinimumContentsLength(14);
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        auto* example = new QLineEdit(this);
        example->setObjectName(QStringLiteral("example%1").arg(field));
        example->setReadOnly(true);
        example->setFocusPolicy(Qt::NoFocus);
        example->setMinimumWidth(example->fontMetrics().averageCharWidth() * 20);
        // The label texts are reached by adding the field number, so their identifiers must run on
        // from kFieldNome in the order of FieldMapping::Field.
        auto* label = new QLabel(ui::text(T::kFieldNome + field), this);
        label->setBuddy(box);
        grid->addWidget(label, field + 1, 0);
        grid->addWidget(box, field + 1, 1);
        grid->addWidget(example, field + 1, 2);
        m_choices[field] = box;
        m_examples[field] = example;
        // Connected before the preselection below, so that choosing a column there also fills its
        // example. showExample reads m_choices and m_examples, which is why both are stored first.
        // The preselection looks up the mapped index in the item data; should it not be found, max
        // turns findData's -1 into position 0, the empty entry.
        connect(box, &QComboBox::currentIndexChanged, this, [this, field] { showExample(field); });
        // A column named for the field is chosen already.
        box->setCurrentIndex(std::max(0, box->findData(named.column[field])));
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);

    auto* note = new QLabel(ui::text(T::kMappingNote), this);
    note->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annulla"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(note);
    layout->addWidget(buttons);
}

// The example list may be shorter than the list of columns: column 5 with three examples shows an
// empty text, as does the empty entry with its -1.
void FieldMappingDialog::showExample(int field)
{
    const int column = m_choices[field]->currentData().toInt();
    const bool known = column >= 0 && static_cast<size_t>(column) < m_exampleValues.size();
    m_examples[field]->setText(known ? ui::toQt(m_exampleValues[column]) : QString());
}

FieldMapping FieldMappingDialog::mapping() const
{
    FieldMapping mapping;
    for (int field = 0; field < FieldMapping::kFieldCount; ++field)
        mapping.column[field] = m_choices[field]->currentData().toInt();
    return mapping;
}

FieldMappingDialog::Runner FieldMappingDialog::SetRunner(Runner r)
{
    // The old runner is moved out before the new one is stored, so a caller can put it back later
    // with another SetRunner.
    Runner previous = std::move(runner());
    runner() = std::move(r);
    return previous;
}

std::optional<FieldMapping> FieldMappingDialog::Ask(QWidget* parent, const CsvSource::Preview& preview)
{
    // The dialog's result starts as Rejected, so a runner that returns without accepting or
    // rejecting counts as a cancel.
    FieldMappingDialog dialog(preview, parent);
    if (runner())
        runner()(dialog);
    else
        dialog.exec();
    if (dialog.result() != QDialog::Accepted)
        return std::nullopt;
    return dialog.mapping();
}

} // namespace quillon
