#pragma once

#include <QDialog>
#include <QString>
#include <optional>

class QFileSystemModel;
class QItemSelection;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace quillon {

// The folder browser of the profile edit dialog: a tree of the file system's folders with an editable
// path field above it, so that a folder that does not exist yet can be typed. "OK" is enabled only
// while the field holds a path, and returns the field's text.
class FolderPickerDialog : public QDialog
{
    Q_OBJECT

public:
    // The longest path the field takes.
    static constexpr int kMaxPath = 260;

    // `startFolder` empty: the current directory.
    FolderPickerDialog(const QString& title, const QString& instruction, const QString& startFolder,
                       QWidget* parent = nullptr);

    QString path() const;

    // Runs the picker; the field's text when the user pressed "OK", nothing otherwise.
    static std::optional<QString> pick(QWidget* parent, const QString& title, const QString& instruction,
                                       const QString& startFolder);

private:
    void startAt(const QString& folder);
    void onSelectionChanged();
    void onPathChanged(const QString& text);

    QLabel* m_instruction;
    QLineEdit* m_path;
    QTreeView* m_tree;
    QFileSystemModel* m_model;
    QLabel* m_status;
    QPushButton* m_ok;
    bool m_keepStartInView = true;
};

} // namespace quillon
