#include "queue/DeleteOlderDialog.h"

#include "common/Clock.h"
#include "common/MessageBox.h"
#include "widgets/DatePickerWidth.h"
#include "widgets/UiText.h"

#include <QDateEdit>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>

#include <limits>

namespace quillon {

namespace {

DeleteOlderDialog::Runner& runner()
{
    static DeleteOlderDialog::Runner r;
    return r;
}

int32_t clampToTime(int64_t seconds)
{
    if (seconds < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    if (seconds > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(seconds);
}

} // namespace

DeleteOlderDialog::DeleteOlderDialog(QWidget* parent, Clock now)
    : QDialog(parent), m_clock(std::move(now)), m_daysOption(new QRadioButton(this)),
      m_dateOption(new QRadioButton(this)), m_daysEdit(new QLineEdit(this)), m_datePicker(new QDateEdit(this))
{
    setObjectName(QStringLiteral("d%1").arg(kDialogId));
    setWindowTitle(QStringLiteral("Elimina i messaggi più vecchi"));

    auto* intro = new QLabel(QStringLiteral("Elimina i messaggi..."), this);

    m_daysOption->setText(QStringLiteral("... che hanno più di"));
    ui::setControlId(m_daysOption, kDaysOption);
    m_daysEdit->setValidator(new QIntValidator(0, kMaxDays, m_daysEdit));
    m_daysEdit->setAlignment(Qt::AlignRight);
    m_daysEdit->setMaxLength(6);
    m_daysEdit->setFixedWidth(m_daysEdit->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
    ui::setControlId(m_daysEdit, kDaysEdit);
    auto* daysWord = new QLabel(QStringLiteral("giorni"), this);
    daysWord->setBuddy(m_daysEdit);

    m_dateOption->setText(QStringLiteral("... precedenti a"));
    ui::setControlId(m_dateOption, kDateOption);
    m_datePicker->setDisplayFormat(QLocale().dateFormat(QLocale::LongFormat));
    m_datePicker->setCalendarPopup(true);
    FitLongestDate(m_datePicker);
    ui::setControlId(m_datePicker, kDatePicker);
    // The option before the picker is its label, but a radio button cannot be a buddy.
    m_datePicker->setAccessibleName(QStringLiteral("Elimina i messaggi precedenti a"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setText(QStringLiteral("OK"));
    ok->setObjectName(ui::controlName(kOkButton));
    ok->setDefault(true);
    QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
    cancel->setText(QStringLiteral("Annulla"));
    cancel->setObjectName(ui::controlName(kCancelButton));
    connect(buttons, &QDialogButtonBox::accepted, this, &DeleteOlderDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DeleteOlderDialog::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(intro, 0, 0, 1, 3);
    grid->addWidget(m_daysOption, 1, 0);
    grid->addWidget(m_daysEdit, 1, 1);
    grid->addWidget(daysWord, 1, 2);
    grid->addWidget(m_dateOption, 2, 0);
    grid->addWidget(m_datePicker, 2, 1, 1, 2);
    grid->setColumnStretch(2, 1);
    grid->setRowMinimumHeight(3, 6);
    grid->addWidget(buttons, 4, 0, 1, 3);

    // Opens with the first option, 0 days and today.
    m_daysOption->setChecked(true);
    m_daysEdit->setText(QStringLiteral("0"));
    m_datePicker->setDate(QDateTime::fromSecsSinceEpoch(this->now()).date());
    connect(m_daysOption, &QRadioButton::toggled, this, &DeleteOlderDialog::followOption);
    connect(m_dateOption, &QRadioButton::toggled, this, &DeleteOlderDialog::followOption);
    followOption();
    m_daysEdit->setFocus();
    m_daysEdit->selectAll();

    setFixedSize(sizeHint());
}

int32_t DeleteOlderDialog::now() const
{
    return m_clock ? m_clock() : nowSeconds();
}

void DeleteOlderDialog::followOption()
{
    const bool days = m_daysOption->isChecked();
    m_daysEdit->setEnabled(days);
    if (!days)
        m_daysEdit->deselect();
    m_datePicker->setEnabled(!days);
}

void DeleteOlderDialog::accept()
{
    const int32_t at = now();
    if (m_daysOption->isChecked()) {
        bool number = false;
        const int days = m_daysEdit->text().trimmed().toInt(&number);
        if (!number || days < 0 || days > kMaxDays) {
            MessageBox::ask(
                QStringLiteral("Immettere un numero intero compreso tra 0 e %1.").arg(kMaxDays).toStdString(),
                kTitleAttenzione, MessageBox::Icon::Warning, MessageBox::Buttons::Ok);
            m_daysEdit->setFocus();
            m_daysEdit->selectAll();
            return;
        }
        m_moment = MomentForDays(at, days);
    } else {
        const std::optional<int32_t> moment = MomentForDate(at, m_datePicker->date());
        if (!moment) {
            MessageBox::ask(kFutureDateText, kTitleAttenzione, MessageBox::Icon::Warning,
                            MessageBox::Buttons::Ok);
            m_datePicker->setFocus();
            return;
        }
        m_moment = *moment;
    }
    QDialog::accept();
}

int32_t DeleteOlderDialog::MomentForDays(int32_t now, int days)
{
    return clampToTime(int64_t{now} - int64_t{days} * 86400);
}

std::optional<int32_t> DeleteOlderDialog::MomentForDate(int32_t now, QDate date)
{
    const QDateTime current = QDateTime::fromSecsSinceEpoch(now);
    if (!date.isValid() || date > current.date())
        return std::nullopt;
    return clampToTime(QDateTime(date, current.time()).toSecsSinceEpoch());
}

DeleteOlderDialog::Runner DeleteOlderDialog::SetRunner(Runner r)
{
    Runner previous = std::move(runner());
    runner() = std::move(r);
    return previous;
}

std::optional<int32_t> DeleteOlderDialog::Ask(QWidget* parent, Clock now)
{
    if (runner())
        return runner()(parent);
    DeleteOlderDialog dialog(parent, std::move(now));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.moment();
}

} // namespace quillon
