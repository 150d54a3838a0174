#pragma once

#include "delivery/modem/PinPrompt.h"

#include <QDialog>

#include <condition_variable>
#include <memory>
#include <mutex>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace quillon {

// "PIN della SIM": asks the PIN the modem's SIM wants, with "Ricorda il PIN"; after a refusal it warns
// that three wrong PINs lock the SIM.
class PinDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kPinField = 40780;
    static constexpr int kRememberBox = 40781;

    PinDialog(const std::string& routeName, bool refusedBefore, QWidget* parent = nullptr);

    PinPrompt::Answer answer() const;
    QLineEdit* pinField() const { return m_pin; }
    QCheckBox* rememberBox() const { return m_remember; }
    QLabel* warning() const { return m_warning; }

private:
    QLineEdit* m_pin;
    QCheckBox* m_remember;
    QLabel* m_warning;
};

// The program's PIN prompt: the dialog opens on the user-interface thread while the worker waits, and
// the wait ends when the run is stopped even with the dialog still open.
class DialogPinPrompt : public PinPrompt
{
public:
    explicit DialogPinPrompt(QWidget* parent);
    std::optional<Answer> Ask(const std::string& routeName, bool refusedBefore,
                              const std::function<bool()>& cancelled) override;

private:
    QWidget* m_parent;
};

} // namespace quillon
