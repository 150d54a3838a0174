#pragma once

#include "shell/options/OptionsForm.h"

#include <QDialog>

#include <string>
#include <vector>

class QTabWidget;

namespace quillon {

class OptionsPage;
class PhoneBook;
class RouteRegistry;

// "Configurazione": the eight pages over a copy of the options, and "Invio" when the routes are given;
// OK and "Annulla" only. OK (or a change of
// page) is refused while the page shown has a whole-number field that holds something else.
class OptionsDialog : public QDialog
{
    Q_OBJECT
public:
    // The pages in their order.
    enum PageIndex {
        kSenderPage,
        kMessagePage,
        kGeneralPage,
        kStripPage,
        kDefaultsPage,
        kConnectionPage,
        kConnectionModePage,
        kSoundPage,
        kDeliveryPage
    };

    OptionsDialog(const OptionsForm& form, const std::string& programFolder, const PhoneBook& phoneBook,
                  const Contact& defaultRecipient, QWidget* parent = nullptr);
    // With the page "Invio" over these routes, whose credentials live in dataFolder.
    OptionsDialog(const OptionsForm& form, const std::string& programFolder, const PhoneBook& phoneBook,
                  const Contact& defaultRecipient, const RouteRegistry& routes, const std::string& dataFolder,
                  QWidget* parent = nullptr);

    // After OK: each route's settings write what changed (passwd.ini). False when one could not.
    bool ApplyRouteSettings();

    // The values as the pages hold them now (after OK: what to copy back).
    OptionsForm Form() const;

    // Automatic disconnection cannot work here; reason says why.
    void SetDialUpMissing(const QString& reason);

    QTabWidget* tabs() const { return m_tabs; }
    OptionsPage* page(int index) const;

    void accept() override;

private:
    OptionsDialog(const OptionsForm& form, const std::string& programFolder, const PhoneBook& phoneBook,
                  const Contact& defaultRecipient, const RouteRegistry* routes, const std::string& dataFolder,
                  QWidget* parent);
    void onPageChanged(int index);

    OptionsForm m_form;
    QTabWidget* m_tabs;
    std::vector<OptionsPage*> m_pages;
    int m_current = 0;
};

} // namespace quillon
