#include "shell/NewsBox.h"

#include "widgets/UiText.h"

#include <QMessageBox>

namespace quillon {

void NewsBox::ShowNews(const std::string& title, const std::string& text)
{
    const QString qtTitle = ui::toQt(title);
    const QString qtText = ui::toQt(text);
    QMetaObject::invokeMethod(
        &m_context,
        [qtTitle, qtText] {
            auto* box = new QMessageBox(QMessageBox::NoIcon, qtTitle, qtText, QMessageBox::Ok);
            box->setTextFormat(Qt::PlainText);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->show();
        },
        Qt::QueuedConnection);
}

} // namespace quillon
