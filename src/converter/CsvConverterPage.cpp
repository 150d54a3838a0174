/*
 * Turns a delimited text file into contacts, the user choosing the delimiter and which column
 * fills which field. Convert() goes through path, delimiter, lines, mapping, reading and saving in
 * that order, and the first step without a result ends it with false. The file is read once: the
 * same lines, delimiter and header choice serve the mapping dialog's preview and the reading, so
 * the columns matched there are the ones read.
 */
#include "converter/CsvConverterPage.h"

#include "common/MessageBox.h"
#include "converter/ConverterSources.h"
#include "converter/ConverterWindowTexts.h"
#include "converter/DelimitedText.h"
#include "converter/FieldMappingDialog.h"
#include "widgets/UiText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quillon {

namespace T = ConverterWindowTexts;

namespace {

// The free-text choice's index among the four buttons and its row in the grid; it must agree with
// its place in names[].
constexpr int kOther = 3;

} // namespace

CsvConverterPage::CsvConverterPage(QWidget* parent) : ConverterPage(T::kCsvPage, parent)
{
    auto* layout = new QVBoxLayout(this);
    m_path = addFileRow(layout, T::kCsvFilter, QStringLiteral("csv"));

    m_header = new QCheckBox(ui::text(T::kFirstLineIsHeader), this);
    m_header->setObjectName(QStringLiteral("headerBox"));
    m_header->setChecked(true);
    layout->addWidget(m_header);

    auto* group = new QGroupBox(ui::text(T::kDelimiter), this);
    auto* grid = new QGridLayout(group);
    auto* buttons = new QButtonGroup(this);
    // delimiter() tests the buttons by these positions, so a new order here needs the same change
    // there.
    const int names[] = {T::kTab, T::kComma, T::kSemicolon, T::kOther};
    for (int i = 0; i < 4; ++i) {
        m_delimiters[i] = new QRadioButton(ui::text(names[i]), group);
        m_delimiters[i]->setObjectName(QStringLiteral("delimiter%1").arg(i));
        buttons->addButton(m_delimiters[i], i);
        if (i != kOther)
            grid->addWidget(m_delimiters[i], i, 0);
    }
    m_other = new QLineEdit(group);
    m_other->setObjectName(QStringLiteral("otherDelimiterEdit"));
    // Several characters are allowed because DelimitedText::Split looks for the delimiter as a
    // whole: with "||", a||b gives a and b.
    m_other->setMaxLength(8);
    m_other->setMaximumWidth(m_other->fontMetrics().averageCharWidth() * 12);
    auto* other = new QHBoxLayout;
    other->addWidget(m_delimiters[kOther]);
    other->addWidget(m_other);
    other->addStretch(1);
    grid->addLayout(other, kOther, 0);
    m_delimiters[1]->setChecked(true);
    // Set by hand, as the fourth button starts unchecked and has sent no toggled signal. From the
    // next line on the field follows the button.
    m_other->setEnabled(false);
    connect(m_delimiters[kOther], &QRadioButton::toggled, m_other, &QLineEdit::setEnabled);
    connect(buttons, &QButtonGroup::idClicked, this, [this] { setModified(true); });
    // Connected after the default is set, or setChecked(true) above would already mark the page
    // modified.
    connect(m_header, &QCheckBox::toggled, this, [this] { setModified(true); });
    connect(m_other, &QLineEdit::textEdited, this, [this] { setModified(true); });
    layout->addWidget(group);
    layout->addStretch(1);
}

std::string CsvConverterPage::delimiter() const
{
    if (m_delimiters[0]->isChecked())
        return "\t";
    if (m_delimiters[1]->isChecked())
        return ",";
    if (m_delimiters[2]->isChecked())
        return ";";
    return ui::fromQt(m_other->text());
}

bool CsvConverterPage::Convert()
{
    const std::string path = requiredPath(m_path);
    if (path.empty())
        return false;
    const std::string separator = delimiter();
    // An empty delimiter has to stop here, since DelimitedText::Split returns no fields at all for
    // it.
    if (separator.empty()) {
        MessageBox::ask(T::kMissingDelimiter, kTitleAttenzione, MessageBox::Icon::Warning,
                        MessageBox::Buttons::Ok);
        return false;
    }
    std::string error;
    // The separator is needed already for reading: it tells where a quoted field can begin, and so
    // which line breaks lie inside a field and do not end the row.
    const std::optional<std::vector<std::string>> lines = DelimitedText::ReadLines(path, separator, error);
    if (!lines) {
        MessageBox::ask(error, kTitleAttenzione, MessageBox::Icon::Warning, MessageBox::Buttons::Ok);
        return false;
    }
    const bool header = m_header->isChecked();
    const std::optional<FieldMapping> mapping =
        FieldMappingDialog::Ask(window(), CsvSource::PreviewOf(*lines, separator, header));
    if (!mapping)
        return false;
    ConversionResult result = CsvSource::Read(*lines, separator, header, *mapping);
    // Checked here because save() takes the contacts without looking at ok.
    if (!result.ok) {
        showFailure(result);
        return false;
    }
    return save(std::move(result));
}

} // namespace quillon
