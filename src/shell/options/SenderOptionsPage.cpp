#include "shell/options/SenderOptionsPage.h"

#include "shell/options/OptionsForm.h"
#include "widgets/AutoAdvance.h"
#include "widgets/DigitsOnlyValidator.h"
#include "widgets/UiText.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace quillon {

namespace {

QLineEdit* field(QWidget* parent, int id, int maxLength)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(ui::controlName(id));
    edit->setMaxLength(maxLength);
    // As wide as what it holds, with room for the frame.
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QString(maxLength + 2, QLatin1Char('W'))));
    return edit;
}

} // namespace

SenderOptionsPage::SenderOptionsPage(QWidget* parent)
    : OptionsPage(parent), m_name(field(this, kNameField, 13)), m_intPref(field(this, kIntPrefField, 4)),
      m_opPref(field(this, kOpPrefField, 5)), m_number(field(this, kNumberField, 10))
{
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->addRow(QStringLiteral("Nome mittente"), m_name);
    form->addRow(QStringLiteral("Prefisso internazionale"), m_intPref);
    form->addRow(QStringLiteral("Prefisso operatore"), m_opPref);
    form->addRow(QStringLiteral("Numero"), m_number);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();

    connect(m_name, &QLineEdit::textChanged, this, &SenderOptionsPage::fitName);
    DigitsOnlyValidator::install({m_intPref, m_opPref, m_number});
    new AutoAdvance(m_intPref, 3, m_opPref, true);
    new AutoAdvance(m_opPref, 3, m_number, true);
}

void SenderOptionsPage::fitName()
{
    const QString text = m_name->text();
    const QString fitted = ui::toQt(OptionsForm::FitSenderName(ui::fromQt(text)));
    if (fitted != text) {
        const int cursor = std::min<int>(m_name->cursorPosition(), static_cast<int>(fitted.size()));
        m_name->setText(fitted);
        m_name->setCursorPosition(cursor);
    }
}

void SenderOptionsPage::Load(const OptionsForm& form)
{
    m_name->setText(ui::toQt(form.senderName));
    DigitsOnlyValidator::setStoredText(m_intPref, ui::toQt(form.senderIntPref));
    DigitsOnlyValidator::setStoredText(m_opPref, ui::toQt(form.senderOpPref));
    DigitsOnlyValidator::setStoredText(m_number, ui::toQt(form.senderNumber));
}

void SenderOptionsPage::Store(OptionsForm& form) const
{
    form.senderName = ui::fromQt(m_name->text());
    form.senderIntPref = ui::fromQt(m_intPref->text());
    form.senderOpPref = ui::fromQt(m_opPref->text());
    form.senderNumber = ui::fromQt(m_number->text());
}

} // namespace quillon
