/*
 * Shows the export steps for Outlook Express in a read-only text box. The constructor leaves the
 * box empty; Activate fills it, and Convert only shows a reminder.
 */
#include "converter/OutlookExpressConverterPage.h"

#include "common/MessageBox.h"
#include "common/StringTable.h"
#include "converter/ConverterWindowTexts.h"
#include "widgets/PlainFrame.h"
#include "widgets/UiText.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace quillon {

namespace T = ConverterWindowTexts;

OutlookExpressConverterPage::OutlookExpressConverterPage(QWidget* parent)
    : ConverterPage(T::kOutlookExpressPage, parent), m_steps(new QPlainTextEdit(this))
{
    m_steps->setObjectName(QStringLiteral("stepsText"));
    m_steps->setReadOnly(true);
    m_steps->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    UsePlainFrame(m_steps);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_steps);
}

// The text is set anew on every activation, which also discards the previous contents and scroll
// position.
void OutlookExpressConverterPage::Activate()
{
    m_steps->setPlainText(ui::text(T::kOutlookExpressSteps));
    ConverterPage::Activate();
}

bool OutlookExpressConverterPage::Convert()
{
    MessageBox::instance().show(StringTable::text(T::kOutlookExpressReminder), std::string(),
                                MessageBox::Icon::Information, MessageBox::Buttons::Ok);
    // False tells the caller that nothing was converted, even though the message was shown
    // normally.
    return false;
}

} // namespace quillon
