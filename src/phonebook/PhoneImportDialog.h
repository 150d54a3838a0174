#pragma once

#include "phonebook/PhoneImport.h"

#include <QDialog>

#include <memory>
#include <string>
#include <thread>
#include <vector>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace quillon {

// "Importa rubrica da cellulare": looks for a phone on the serial devices given, reads its SIM and phone
// memories, and shows the AT dialogue as it happens. The dialogue runs on a thread of its own, so the
// window keeps answering; "Annulla" stops it at once (the port is closed, nothing is added). OK
// ("Aggiungi alla rubrica") is enabled once an import has read contacts.
class PhoneImportDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kDialogId = 228;
    static constexpr int kImport = 1112;
    static constexpr int kSim = 1116;
    static constexpr int kPhone = 1184;
    static constexpr int kLog = 1183;
    static constexpr int kAdd = 1115;
    static constexpr int kCancel = 2;
    static constexpr int kSaveLog = 1190;

    PhoneImportDialog(std::vector<std::string> ports, PhoneImportSettings settings = {},
                      QWidget* parent = nullptr);
    ~PhoneImportDialog() override;

    // "Importa": probes the devices in order and imports from the first phone that answers.
    void Start();
    bool IsRunning() const { return m_running; }
    // The contacts read by the last import that succeeded (the dialog keeps them until it ends).
    PhoneImport::ContactList TakeContacts();
    QString LogText() const;

    void reject() override;

signals:
    // The dialogue ended (true: contacts were read).
    void importEnded(bool imported);

private:
    void appendLog(const QString& text);
    void onFinished(bool imported);
    void saveLog();
    void stopWorker();

    std::vector<std::string> m_ports;
    PhoneImportSettings m_settings;
    QCheckBox* m_sim;
    QCheckBox* m_phone;
    QPlainTextEdit* m_log;
    QPushButton* m_import;
    QPushButton* m_add;
    QPushButton* m_saveLog;
    std::unique_ptr<PhoneImport> m_worker;
    std::thread m_thread;
    bool m_running = false;
    PhoneImport::ContactList m_contacts;
};

} // namespace quillon
