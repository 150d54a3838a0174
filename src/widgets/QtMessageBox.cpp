/*
 * Shows a modal message box and turns the button pressed into an Answer. A call from the
 * application's thread goes straight to showHere; one from another thread is queued to the
 * application's thread and blocks until the user has answered.
 */
#include "widgets/QtMessageBox.h"

#include "widgets/UiText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QThread>

namespace quillon {

MessageBox::Answer QtMessageBox::show(const std::string& text, const std::string& title, Icon icon,
                                      Buttons buttons)
{
    QCoreApplication* app = QCoreApplication::instance();
    // A blocking queued call to the thread it is made from would deadlock, so that thread shows
    // the box directly.
    if (!app || QThread::currentThread() == app->thread())
        return showHere(text, title, icon, buttons);
    Answer answer = Answer::Cancel;
    // The lambda can capture by reference because the caller's stack stays in place while it
    // waits. The call runs from the application thread's event loop, so that thread must not
    // itself be waiting for the caller.
    QMetaObject::invokeMethod(
        app, [&] { answer = showHere(text, title, icon, buttons); }, Qt::BlockingQueuedConnection);
    return answer;
}

MessageBox::Answer QtMessageBox::showHere(const std::string& text, const std::string& title, Icon icon,
                                          Buttons buttons)
{
    // The active window becomes the parent; when there is none the box stands alone.
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(ui::toQt(title));
    box.setTextFormat(Qt::PlainText); // texts may carry outside data (server answers, file names)
    box.setText(ui::toQt(text));
    switch (icon) {
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case Icon::None:
        break;
    }
    QMessageBox::StandardButtons set;
    switch (buttons) {
    case Buttons::Ok:
        set = QMessageBox::Ok;
        break;
    case Buttons::OkCancel:
        set = QMessageBox::Ok | QMessageBox::Cancel;
        break;
    case Buttons::YesNo:
        set = QMessageBox::Yes | QMessageBox::No;
        break;
    case Buttons::YesNoCancel:
        set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        break;
    case Buttons::RetryCancel:
        set = QMessageBox::Retry | QMessageBox::Cancel;
        break;
    }
    box.setStandardButtons(set);
    // Buttons speak the program's language whatever the system's is.
    const std::pair<QMessageBox::StandardButton, const char*> names[] = {
        {QMessageBox::Ok, "OK"},         {QMessageBox::Cancel, "Annulla"}, {QMessageBox::Yes, "Sì"},
        {QMessageBox::No, "No"},         {QMessageBox::Retry, "Riprova"},
    };
    // The buttons exist only after setStandardButtons. Those outside the chosen set come back null
    // and are skipped, so one table serves every set.
    for (const auto& [b, name] : names)
        if (QAbstractButton* button = box.button(b))
            button->setText(QString::fromUtf8(name));
    // Escape or the close button counts as pressing the button Qt takes for escape: Cancel where
    // there is one, No in a Yes/No box, Ok when it is the only button.
    switch (box.exec()) {
    case QMessageBox::Ok:
        return Answer::Ok;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Retry:
        return Answer::Retry;
    default:
        return Answer::Cancel;
    }
}

} // namespace quillon
