// quillport: converts other programs' address books into Quillon phonebooks, on the command line when
// given arguments, else in its window.

#include "converter/ConverterCommandLine.h"
#include "converter/ConverterWindow.h"
#include "widgets/ItalianInterface.h"
#include "widgets/QtMessageBox.h"

#include <QApplication>

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    // The command line needs no Qt at all.
    if (!args.empty()) {
        const int code = quillon::ConverterCommandLine::Run(args, std::cout, std::cerr);
        if (code != quillon::ConverterCommandLine::kNoArguments)
            return code;
    }

    quillon::UseItalianDatesInQtDialogs();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quillport"));
    QApplication::setDesktopFileName(QStringLiteral("quillport"));
    quillon::UseItalianInterface(app);

    quillon::QtMessageBox messageBox;
    quillon::MessageBox::install(&messageBox);
    int code = 0;
    {
        quillon::ConverterWindow window;
        window.show();
        code = app.exec();
    }
    quillon::MessageBox::install(nullptr);
    return code;
}
