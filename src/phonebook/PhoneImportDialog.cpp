/*
 * Builds the window that runs one phone import at a time on a worker thread and shows its log as
 * it goes. Start makes a fresh PhoneImport and a thread for it. Log lines and the end of the
 * import are both posted to the window's event queue, so the widgets and m_contacts are touched by
 * the window's own thread alone. onFinished joins the thread before it copies the contacts.
 * stopWorker has to run before the worker is replaced or the window destroyed, since the thread
 * uses both.
 */
#include "phonebook/PhoneImportDialog.h"

#include "common/FileIo.h"
#include "common/MessageBox.h"
#include "common/PeopleText.h"
#include "common/StringTable.h"
#include "widgets/AppIcons.h"
#include "widgets/Choosers.h"
#include "widgets/HelpWindow.h"
#include "widgets/PlainFrame.h"
#include "widgets/UiText.h"

#include <QCheckBox>
#include <QDir>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace quillon {

namespace {

constexpr int kLogNotSavedText = 35345;

QPushButton* newButton(QWidget* parent, int id, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(ui::controlName(id));
    return button;
}

} // namespace

PhoneImportDialog::PhoneImportDialog(std::vector<std::string> ports, PhoneImportSettings settings,
                                     QWidget* parent)
    : QDialog(parent), m_ports(std::move(ports)), m_settings(settings),
      m_sim(new QCheckBox(QStringLiteral("Importa dalla memoria della SIM"), this)),
      m_phone(new QCheckBox(QStringLiteral("Importa dalla memoria del cellulare"), this)),
      m_log(new QPlainTextEdit(this)), m_import(newButton(this, kImport, QStringLiteral("&Importa"))),
      m_add(newButton(this, kAdd, QStringLiteral("A&ggiungi alla rubrica"))),
      m_saveLog(newButton(this, kSaveLog, QStringLiteral("&Salva registro...")))
{
    setObjectName(QStringLiteral("d%1").arg(kDialogId));
    setProperty(HelpWindow::kPageProperty, QStringLiteral("import.html"));
    setWindowTitle(QStringLiteral("Importa rubrica da cellulare"));
    setWindowIcon(AppIcons::windowIcon());
    m_sim->setObjectName(ui::controlName(kSim));
    m_phone->setObjectName(ui::controlName(kPhone));
    m_sim->setChecked(true);
    m_phone->setChecked(true);
    m_log->setObjectName(ui::controlName(kLog));
    UsePlainFrame(m_log);
    m_log->setReadOnly(true);
    m_log->setAccessibleName(QStringLiteral("Registro del collegamento"));
    m_log->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Measured after the fixed font is set: room for 64 characters by 16 lines of it.
    m_log->setMinimumSize(m_log->fontMetrics().horizontalAdvance(QString(64, QLatin1Char('x'))),
                          m_log->fontMetrics().lineSpacing() * 16);
    m_add->setEnabled(false);
    m_saveLog->setEnabled(false);
    auto* cancel = newButton(this, kCancel, QStringLiteral("Annulla"));

    auto* boxes = new QVBoxLayout;
    boxes->addWidget(m_sim);
    boxes->addWidget(m_phone);
    auto* top = new QHBoxLayout;
    top->addLayout(boxes, 1);
    top->addWidget(m_import, 0, Qt::AlignTop);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_saveLog);
    bottom->addStretch();
    bottom->addWidget(m_add);
    bottom->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_log, 1);
    layout->addLayout(bottom);

    m_import->setDefault(true);
    connect(m_import, &QPushButton::clicked, this, &PhoneImportDialog::Start);
    connect(m_add, &QPushButton::clicked, this, &QDialog::accept);
    // Escape also ends in this override, so either way the worker is stopped before the dialog
    // closes.
    connect(cancel, &QPushButton::clicked, this, &PhoneImportDialog::reject);
    connect(m_saveLog, &QPushButton::clicked, this, &PhoneImportDialog::saveLog);
}

// The thread's lambda uses this and the worker, so it must be joined before the members go;
// destroying a joinable std::thread would end the program.
PhoneImportDialog::~PhoneImportDialog()
{
    stopWorker();
}

void PhoneImportDialog::Start()
{
    if (m_running)
        return;
    // Assigning to m_thread while it is joinable would call std::terminate, and the old worker is
    // destroyed when m_worker is replaced below.
    stopWorker();
    m_running = true;
    m_sim->setEnabled(false);
    m_phone->setEnabled(false);
    m_import->setEnabled(false);
    m_add->setEnabled(false);
    m_log->clear();
    m_contacts.clear();
    setCursor(Qt::BusyCursor);

    // The log reaches the window through its event queue: the dialogue never waits for the window.
    auto log = [this](const std::string& text) {
        QMetaObject::invokeMethod(
            this, [this, line = ui::toQt(text)] { appendLog(line); }, Qt::QueuedConnection);
    };
    // A cancelled PhoneImport stays cancelled, so each run needs a new one.
    m_worker = std::make_unique<PhoneImport>(log, m_settings);
    const bool sim = m_sim->isChecked();
    const bool phone = m_phone->isChecked();
    PhoneImport* worker = m_worker.get();
    // The choices and the ports go in as copies, so the thread reads no widget. The end is posted
    // after the last log line and to the same receiver, so onFinished runs once those lines have
    // been shown.
    m_thread = std::thread([this, worker, sim, phone, ports = m_ports] {
        const bool imported = worker->FindAndImport(ports, sim, phone);
        QMetaObject::invokeMethod(
            this, [this, imported] { onFinished(imported); }, Qt::QueuedConnection);
    });
}

void PhoneImportDialog::onFinished(bool imported)
{
    if (m_thread.joinable())
        m_thread.join();
    m_running = false;
    // The copy is made after the join, when the worker writes no more. A run stopped by reject may
    // still have its end waiting in the queue; the IsCancelled check then keeps its contacts out.
    if (imported && m_worker && !m_worker->IsCancelled())
        m_contacts = m_worker->Contacts();
    m_sim->setEnabled(true);
    m_phone->setEnabled(true);
    m_import->setEnabled(true);
    m_add->setEnabled(!m_contacts.empty());
    m_saveLog->setEnabled(!m_log->toPlainText().isEmpty());
    unsetCursor();
    emit importEnded(!m_contacts.empty());
}

void PhoneImportDialog::appendLog(const QString& text)
{
    // The log's lines end with CR LF; the control wants plain line feeds.
    QString plain = text;
    plain.remove(QLatin1Char('\r'));
    // insertPlainText writes at the cursor, which a click may have moved into older text. It adds
    // no paragraph break, so a line that arrives in pieces stays one line.
    m_log->moveCursor(QTextCursor::End);
    m_log->insertPlainText(plain);
    m_log->verticalScrollBar()->setValue(m_log->verticalScrollBar()->maximum());
    m_saveLog->setEnabled(true);
}

QString PhoneImportDialog::LogText() const
{
    return m_log->toPlainText();
}

// Moves the list out, so a second call can't count on finding the contacts.
PhoneImport::ContactList PhoneImportDialog::TakeContacts()
{
    return std::move(m_contacts);
}

// Cancel comes before the join, or the window would hang until the import ended by itself. The
// join can't deadlock on the log, because the worker queues its lines without waiting for them to
// be shown.
void PhoneImportDialog::stopWorker()
{
    if (m_worker)
        m_worker->Cancel();
    if (m_thread.joinable())
        m_thread.join();
}

void PhoneImportDialog::reject()
{
    // Nothing read is added: the dialogue stops where it is and the port closes.
    stopWorker();
    m_running = false;
    // Contacts from an earlier run that succeeded are dropped as well.
    m_contacts.clear();
    QDialog::reject();
}

void PhoneImportDialog::saveLog()
{
    FileDialogRequest request;
    request.caption = QStringLiteral("Salva registro");
    request.filter = QStringLiteral("File di testo (*.txt)");
    request.defaultSuffix = QStringLiteral("txt");
    const std::optional<FileDialogChoice> choice = Choosers::instance().saveFileFor(this, request);
    if (!choice)
        return;
    QString text = m_log->toPlainText();
    // appendLog removed the carriage returns, so each line feed gets exactly one back: the 6
    // characters of "AT\nOK\n" become 8.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    if (!FileIo::writeFileAtomic(QFile::encodeName(choice->path).toStdString(),
                                 PeopleText::ToFile(ui::fromQt(text))))
        MessageBox::ask(
            StringTable::filled(kLogNotSavedText, {ui::fromQt(QDir::toNativeSeparators(choice->path))}),
            kTitleErrore, MessageBox::Icon::Error, MessageBox::Buttons::Ok);
}

} // namespace quillon
