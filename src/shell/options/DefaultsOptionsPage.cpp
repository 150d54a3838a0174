#include "shell/options/DefaultsOptionsPage.h"

#include "compose/TextLinesFile.h"
#include "shell/options/DefaultRecipientChoices.h"
#include "shell/options/OptionsForm.h"
#include "widgets/UiText.h"

#include <QComboBox>
#include <QFormLayout>
#include <QVBoxLayout>

namespace quillon {

namespace {

QComboBox* editableList(QWidget* parent, int id, const std::string& path)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(ui::controlName(id));
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCompleter(nullptr);
    combo->addItem(QString());
    for (const std::string& line : TextLinesFile::Read(path))
        combo->addItem(ui::toQt(line));
    return combo;
}

} // namespace

DefaultsOptionsPage::DefaultsOptionsPage(const std::string& programFolder,
                                         DefaultRecipientChoices* recipients, QWidget* parent)
    : OptionsPage(parent), m_recipients(recipients)
{
    const std::string folder = programFolder.empty() ? std::string(".") : programFolder;
    m_header = editableList(this, kHeaderBox, folder + "/subjects.txt");
    m_signature = editableList(this, kSignatureBox, folder + "/signs.txt");
    m_recipient = new QComboBox(this);
    nameControl(m_recipient, kRecipientBox);
    m_recipients->setParent(this);
    m_recipient->setModel(m_recipients);
    // Long phonebooks: the popup scrolls instead of growing to the screen's height.
    m_recipient->setMaxVisibleItems(20);
    m_initialRecipient = m_recipients->Initial();

    for (QComboBox* combo : {m_header, m_signature, m_recipient}) {
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(24);
        combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(QStringLiteral("Intestazione predefinita"), m_header);
    form->addRow(QStringLiteral("Firma predefinita"), m_signature);
    form->addRow(QStringLiteral("Destinatario predefinito"), m_recipient);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
}

void DefaultsOptionsPage::Load(const OptionsForm& form)
{
    m_header->setEditText(ui::toQt(form.header));
    m_signature->setEditText(ui::toQt(form.signature));
    m_recipient->setCurrentIndex(m_initialRecipient);
    m_provider = form.provider;
}

void DefaultsOptionsPage::Store(OptionsForm& form) const
{
    form.header = ui::fromQt(m_header->currentText());
    form.signature = ui::fromQt(m_signature->currentText());
    form.provider = m_provider;
    if (const Contact* contact = m_recipients->ContactAt(m_recipient->currentIndex()))
        form.defaultRecipient = *contact;
    else
        form.defaultRecipient.reset();
}

} // namespace quillon
