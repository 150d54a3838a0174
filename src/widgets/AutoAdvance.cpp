#include "widgets/AutoAdvance.h"

#include <QLineEdit>

namespace quillon {

AutoAdvance::AutoAdvance(QLineEdit* from, int length, QLineEdit* to, bool selectTarget)
    : QObject(from), m_from(from), m_to(to), m_length(length), m_selectTarget(selectTarget),
      m_previous(from->text().size())
{
    connect(from, &QLineEdit::textChanged, this, &AutoAdvance::onTextChanged);
    connect(from, &QLineEdit::textEdited, this, &AutoAdvance::onTextEdited);
}

void AutoAdvance::onTextChanged(const QString& text)
{
    // A value set by the program (setText clears the modified flag) is the new starting point; what
    // the user types is looked at in onTextEdited, whichever of the two signals comes first.
    if (!m_from->isModified())
        m_previous = text.size();
}

void AutoAdvance::onTextEdited(const QString& text)
{
    const qsizetype before = m_previous;
    m_previous = text.size();
    if (text.size() == m_length && before < m_length) {
        m_to->setFocus(Qt::OtherFocusReason);
        if (m_selectTarget)
            m_to->selectAll();
    }
}

} // namespace quillon
