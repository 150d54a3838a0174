// quillon: the SMS sender.

#include "platform/HeapTuning.h"
#include "shell/Application.h"
#include "widgets/ItalianInterface.h"
#include "widgets/QtMessageBox.h"

#include <QApplication>

int main(int argc, char** argv)
{
    quillon::PreferHugePagesForHeap();
    quillon::UseItalianDatesInQtDialogs();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quillon"));
    QApplication::setDesktopFileName(QStringLiteral("quillon"));
    quillon::UseItalianInterface(app);

    quillon::QtMessageBox messageBox;
    quillon::MessageBox::install(&messageBox);

    int code = 0;
    {
        quillon::Application quillonApp(quillon::Application::FromProcess());
        code = quillonApp.Run();
    }
    quillon::MessageBox::install(nullptr);
    return code;
}
