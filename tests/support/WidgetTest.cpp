#include "WidgetTest.h"

#include "widgets/QtMessageBox.h"

#include <QAbstractButton>
#include <QApplication>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QThread>
#include <QTimer>
#include <QWidget>

namespace quillon::test {

bool waitUntil(const std::function<bool()>& predicate, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!predicate()) {
        if (timer.elapsed() > timeoutMs)
            return predicate();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

QString saveScreenshot(QWidget* widget, const QString& name)
{
    const QString dir = QStringLiteral(QUILLON_SCREENS_DIR);
    QDir().mkpath(dir);
    const QString path = dir + "/" + name + ".png";
    return widget->grab().save(path) ? path : QString();
}

bool screenshotMessageBox(const std::function<void()>& action, const QString& name,
                          QMessageBox::StandardButton answer)
{
    QtMessageBox real;
    MessageBox* previous = MessageBox::install(&real);
    bool seen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll.stop();
        seen = true;
        saveScreenshot(box, name);
        if (QAbstractButton* button = box->button(answer))
            button->click();
        else
            box->reject();
    });
    poll.start(20);
    action();
    poll.stop();
    MessageBox::install(previous);
    return seen;
}

} // namespace quillon::test
