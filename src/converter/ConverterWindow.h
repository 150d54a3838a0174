#pragma once

#include <QDialog>

#include <vector>

class QPushButton;
class QTabWidget;

namespace quillon {

class ConverterPage;

// The quillport window: one tab per kind of address book, "Converti" for the page in front and
// "Chiudi". The window stays open after a conversion, for the next one.
class ConverterWindow : public QDialog
{
    Q_OBJECT
public:
    explicit ConverterWindow(QWidget* parent = nullptr);

    QTabWidget* tabs() const { return m_tabs; }
    QPushButton* convertButton() const { return m_convert; }
    QPushButton* closeButton() const { return m_close; }
    ConverterPage* page(int index) const { return m_pages[index]; }
    ConverterPage* currentPage() const;

    // "Converti": the page in front converts; a phonebook written is announced with how many contacts
    // went into which file, and the page is no longer modified until it is activated or changed again.
    void Convert();
    // Where the help pages are; F1 opens the converter's page there.
    void SetHelpFolder(const QString& folder) { m_helpFolder = folder; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void activate(int index);
    void updateConvertButton();

    QTabWidget* m_tabs;
    QPushButton* m_convert;
    QPushButton* m_close;
    std::vector<ConverterPage*> m_pages;
    QString m_helpFolder;
};

} // namespace quillon
