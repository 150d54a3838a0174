#pragma once

#include <QWidget>

#include <initializer_list>
#include <optional>
#include <string>

class QBoxLayout;
class QButtonGroup;
class QLineEdit;

namespace quillon {

struct ConversionResult;

// One tab of the converter's window: one kind of address book, its settings, and its conversion into a
// phonebook file. Texts on the pages come from the string table.
class ConverterPage : public QWidget
{
    Q_OBJECT
public:
    explicit ConverterPage(int titleId, QWidget* parent = nullptr);

    QString title() const { return m_title; }

    // Reads the source with the page's settings and saves what it read through the phonebook's save
    // step; true when a phonebook file was written. Every failure has been told to the user already.
    virtual bool Convert() = 0;
    // The page has come to the front. Marks it modified: the window's "Converti" acts on a modified page.
    virtual void Activate();

    bool isModified() const { return m_modified; }
    void setModified(bool modified);

    // What the last save wrote: how many contacts, into which file.
    struct Written
    {
        int contacts = 0;
        QString path;
    };
    // Empty when the last save wrote nothing.
    const std::optional<Written>& written() const { return m_written; }

signals:
    void modifiedChanged(bool modified);

protected:
    // A "File da convertire:" row with its "Sfoglia..." button, added to the layout; the button opens
    // the file chooser on the path in the field, with a filter in the "description|patterns|...||" form.
    QLineEdit* addFileRow(QBoxLayout* layout, int filterId, const QString& defaultSuffix);
    // The path in the field as the file system takes it; empty after telling the user it is missing.
    std::string requiredPath(const QLineEdit* edit) const;
    // A titled group of radio buttons, one per text, the first checked; the group's ids are the
    // positions in the list and its buttons are named "option<position>".
    QButtonGroup* addOptions(QBoxLayout* layout, int titleId, std::initializer_list<int> textIds);
    // A word-wrapped explanation.
    void addNote(QBoxLayout* layout, int textId);
    // A failed reading tells why (when it has something to tell).
    static void showFailure(const ConversionResult& result);
    // Saves the contacts read through the phonebook's save step; true when the file was written.
    bool save(ConversionResult&& result);

private:
    void browse(QLineEdit* edit, int filterId, const QString& defaultSuffix);

    QString m_title;
    bool m_modified = false;
    std::optional<Written> m_written;
};

} // namespace quillon
