#include "shell/PinDialog.h"

#include "common/StringTable.h"
#include "widgets/UiText.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <chrono>

namespace quillon {

namespace {

constexpr int kTitleText = 40782;
constexpr int kAskText = 40783;
constexpr int kRefusedText = 40784;
constexpr int kPinLabel = 40785;

} // namespace

PinDialog::PinDialog(const std::string& routeName, bool refusedBefore, QWidget* parent)
    : QDialog(parent), m_pin(new QLineEdit(this)), m_remember(new QCheckBox(ui::text(kRememberBox), this)),
      m_warning(new QLabel(ui::text(kRefusedText), this))
{
    setWindowTitle(ui::text(kTitleText));
    m_pin->setObjectName(ui::controlName(kPinField));
    m_remember->setObjectName(ui::controlName(kRememberBox));
    m_pin->setEchoMode(QLineEdit::Password);
    // A SIM PIN is four to eight digits.
    m_pin->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,8}")), m_pin));
    m_warning->setWordWrap(true);
    m_warning->setStyleSheet(QStringLiteral("color: #c00000;"));
    m_warning->setVisible(refusedBefore);

    auto* ask = new QLabel(ui::toQt(StringTable::filled(kAskText, {routeName})), this);
    ask->setWordWrap(true);
    auto* label = new QLabel(ui::text(kPinLabel), this);
    label->setBuddy(m_pin);
    auto* form = new QFormLayout;
    form->addRow(label, m_pin);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
    connect(m_pin, &QLineEdit::textChanged, this, [this, buttons](const QString& text) {
        buttons->button(QDialogButtonBox::Ok)->setEnabled(text.size() >= 4);
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ask);
    layout->addWidget(m_warning);
    layout->addLayout(form);
    layout->addWidget(m_remember);
    layout->addWidget(buttons);
}

PinPrompt::Answer PinDialog::answer() const
{
    return {ui::fromQt(m_pin->text()), m_remember->isChecked()};
}

DialogPinPrompt::DialogPinPrompt(QWidget* parent) : m_parent(parent) {}

std::optional<PinPrompt::Answer> DialogPinPrompt::Ask(const std::string& routeName, bool refusedBefore,
                                                      const std::function<bool()>& cancelled)
{
    struct Shared
    {
        std::mutex mutex;
        std::condition_variable done;
        bool answered = false;
        std::optional<Answer> answer;
    };
    auto shared = std::make_shared<Shared>();
    QPointer<QWidget> parent(m_parent);
    QMetaObject::invokeMethod(
        qApp,
        [shared, parent, routeName, refusedBefore] {
            PinDialog dialog(routeName, refusedBefore, parent);
            std::optional<Answer> answer;
            if (dialog.exec() == QDialog::Accepted)
                answer = dialog.answer();
            std::lock_guard lock(shared->mutex);
            shared->answered = true;
            shared->answer = std::move(answer);
            shared->done.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(shared->mutex);
    // Polled for the stop: the worker may be asked to end while the dialog is open.
    while (!shared->answered) {
        if (cancelled && cancelled())
            return std::nullopt;
        shared->done.wait_for(lock, std::chrono::milliseconds(200));
    }
    return shared->answer;
}

} // namespace quillon
