#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>

namespace quillon {

class FunctionKeyFilter;
class InstanceChannel;
class MainWindow;

// The first code of the program that runs and the last that ends: program folder, language pack,
// single instance, profile choice, data folder and main window, in that order; then the event loop.
class Application : public QObject
{
    Q_OBJECT
public:
    struct Settings
    {
        QStringList arguments;        // without the program itself
        std::string executableFolder; // the file system's bytes
        QString instanceName;         // empty: the user's own channel (string 1076)
    };

    // The switch that starts the program with only its tray icon.
    static constexpr const char* kTraySwitch = "--tray";

    // Settings of this process (QApplication must exist).
    static Settings FromProcess();

    explicit Application(Settings settings, QObject* parent = nullptr);
    ~Application() override;

    // Start-up: true when the event loop is to run; false ends the program at once (a copy runs
    // already, "Esci" in the profile choice, or the main window could not be made).
    bool Start();
    // Start, event loop, exit; the process's exit code.
    int Run();
    // Ends the run: the main window goes (it saves the user's state as it does), the channel closes.
    void Exit();

    // The steps of Start, each usable on its own.
    // Chooses and prepares the program folder and makes it the current directory.
    bool PrepareProgramFolder();
    // Puts the language pack beside the program in force when it is complete.
    bool LoadLanguagePack();
    // False when a copy runs already: it has been asked to come to the front, and this one must end.
    // Otherwise this copy takes the channel (a failure to do so is ignored) and returns true.
    bool ClaimSingleInstance();

    // The profile choice's command line: the arguments joined by single spaces.
    QString CommandLine() const;
    // The "--tray" switch was given; the window starts hidden only where a tray icon can show.
    bool StartHidden() const;
    const std::string& ProgramFolder() const { return m_programFolder; }
    MainWindow* Window() const;
    bool IsListening() const;

signals:
    // A later start asked this copy to come to the front.
    void activationRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // SIGTERM, SIGHUP and SIGINT end the run in order, saving like the end of the session.
    void WatchEndSignals();
    void EndOnSignal();
    void Activate();
    bool HandOver(uint32_t kind, const QByteArray& data);

    Settings m_settings;
    std::string m_programFolder;
    std::unique_ptr<InstanceChannel> m_channel;
    QPointer<MainWindow> m_mainWindow;
    QPointer<FunctionKeyFilter> m_keys;
    QMetaObject::Connection m_quitOnClose;
    // Set once the main window is being destroyed: later requests find no window to go to.
    bool m_ending = false;
    // A signal asked for the end: a start still under way goes no further.
    bool m_endSignalled = false;
};

} // namespace quillon
