// quillon: the SMS sender.

#include "common/ProgramVersion.h"
#include "platform/HeapTuning.h"
#include "shell/Application.h"
#include "shell/CommandLine.h"
#include "widgets/EditableComboAccessible.h"
#include "widgets/ItalianInterface.h"
#include "widgets/QtMessageBox.h"

#include <QApplication>

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // Asked for its version or usage, the program answers and starts nothing.
    if (const auto text = quillon::CommandLine::InformationFor({argv + 1, argv + argc},
                                                               quillon::ProgramVersion::Number())) {
        std::cout << *text;
        return 0;
    }
    quillon::PreferHugePagesForHeap();
    quillon::UseItalianDatesInQtDialogs();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quillon"));
    QApplication::setDesktopFileName(QStringLiteral("quillon"));
    quillon::UseItalianInterface(app);
    quillon::EditableComboAccessible::Install();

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
