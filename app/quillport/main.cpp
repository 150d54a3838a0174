// quillport: converts other programs' address books into Quillon phonebooks, on the command line when
// given arguments, else in its window.

#include "converter/ConverterCommandLine.h"
#include "converter/ConverterWindow.h"
#include "shell/ProgramFolder.h"
#include "widgets/EditableComboAccessible.h"
#include "widgets/ItalianInterface.h"
#include "widgets/QtMessageBox.h"

#include <QApplication>
#include <QDir>
#include <QFile>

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
    quillon::EditableComboAccessible::Install();

    quillon::QtMessageBox messageBox;
    quillon::MessageBox::install(&messageBox);
    int code = 0;
    {
        quillon::ConverterWindow window;
        // The help pages as installed with the programs (or beside the sources in a build).
        const auto env = quillon::ProgramFolder::FromProcess(
            QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString());
        for (const std::string& folder : env.installedDataFolders) {
            const QString help =
                QFile::decodeName(QByteArray::fromStdString(folder)) + QStringLiteral("/help");
            if (QDir(help).exists()) {
                window.SetHelpFolder(help);
                break;
            }
        }
        window.show();
        code = app.exec();
    }
    quillon::MessageBox::install(nullptr);
    return code;
}
