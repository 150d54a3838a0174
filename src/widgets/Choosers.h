#pragma once

#include <QColor>
#include <QString>
#include <optional>

class QFileDialog;
class QWidget;

namespace quillon {

// What a file dialog asks for, beyond the plain choosers below.
struct FileDialogRequest
{
    QString caption;
    QString dir;
    // Qt filter list: "Quillon Data (*.qlx);;File di testo (*.txt)".
    QString filter;
    // Without the dot; added to a typed name that has no extension.
    QString defaultSuffix;
    // Open dialogs: only a file that exists can be chosen.
    bool fileMustExist = true;
    // Save dialogs: ask before replacing a file that exists.
    bool overwritePrompt = true;
    // When not empty, a check box with this text sits below the file-type selector.
    QString optionText;
    bool optionChecked = false;
};

// The file chosen and the state of the request's check box when the dialog closed.
struct FileDialogChoice
{
    QString path;
    bool option = false;
};

// File, folder and colour choosers behind one replaceable service, so tests can script the choices.
class Choosers
{
public:
    virtual ~Choosers() = default;
    // Empty optional when the user cancels.
    virtual std::optional<QString> openFile(QWidget* parent, const QString& caption, const QString& dir,
                                            const QString& filter) = 0;
    virtual std::optional<QString> saveFile(QWidget* parent, const QString& caption, const QString& dir,
                                            const QString& filter) = 0;
    virtual std::optional<QString> folder(QWidget* parent, const QString& caption, const QString& dir) = 0;
    virtual std::optional<QColor> colour(QWidget* parent, const QColor& initial) = 0;

    // The same with the whole request. By default they go through openFile / saveFile above, add the
    // default suffix and leave the check box unchecked.
    virtual std::optional<FileDialogChoice> openFileFor(QWidget* parent, const FileDialogRequest& request);
    virtual std::optional<FileDialogChoice> saveFileFor(QWidget* parent, const FileDialogRequest& request);

    // The dialogs the Qt service runs, for the service and for pictures of them. The check box is the
    // child "fileOptionBox". Owned by the parent (or the caller without one).
    static QFileDialog* createFileDialog(QWidget* parent, const FileDialogRequest& request, bool save);
    // The choice of a dialog made above, read after it was accepted.
    static FileDialogChoice choiceOf(const QFileDialog& dialog);
    // The path with ".suffix" added when its file name has no extension.
    static QString withDefaultSuffix(const QString& path, const QString& suffix);

    // Where a file dialog opens when its request names no folder: the last folder a file was chosen in
    // during this run, else the user's documents folder (home when there is none). A folder asked for
    // is kept.
    static QString StartFolder(const QString& requested);
    static void RememberFolderOf(const QString& chosenPath);
    static void ForgetLastFolder();

    // The service in force (Qt dialogs unless a test installed one).
    static Choosers& instance();
    static Choosers* install(Choosers* choosers);
};

} // namespace quillon
