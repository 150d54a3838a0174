#pragma once

#include <QDate>
#include <QDialog>

#include <cstdint>
#include <functional>
#include <optional>

class QDateEdit;
class QLineEdit;
class QRadioButton;

namespace quillon {

// "Elimina i messaggi più vecchi" (dialog 185): the moment before which sent messages are deleted,
// either a number of days back from now or a date (at the current time of day) that is not in the
// future.
class DeleteOlderDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kDialogId = 185;
    static constexpr int kOkButton = 1;
    static constexpr int kCancelButton = 2;
    static constexpr int kDaysOption = 1125;
    static constexpr int kDateOption = 1126;
    static constexpr int kDatePicker = 1127;
    static constexpr int kDaysEdit = 1128;
    static constexpr int kMaxDays = 300000;
    static constexpr int kFutureDateText = 32787;

    using Clock = std::function<int32_t()>;

    // now: seconds since 1970; empty: the system clock.
    explicit DeleteOlderDialog(QWidget* parent = nullptr, Clock now = {});

    // The moment chosen; meaningful once the dialog was accepted.
    int32_t moment() const { return m_moment; }

    QRadioButton* daysOption() const { return m_daysOption; }
    QRadioButton* dateOption() const { return m_dateOption; }
    QLineEdit* daysEdit() const { return m_daysEdit; }
    QDateEdit* datePicker() const { return m_datePicker; }

    // OK: a number of days outside 0..300000 or a date after today is refused with a message and the
    // dialog stays open.
    void accept() override;

    // now minus that many days; earlier than the first representable moment gives that moment.
    static int32_t MomentForDays(int32_t now, int days);
    // The date at now's local time of day; nothing when the date is after now's local date.
    static std::optional<int32_t> MomentForDate(int32_t now, QDate date);

    // How Ask runs the dialog: modally, unless a test installs its own runner.
    using Runner = std::function<std::optional<int32_t>(QWidget* parent)>;
    // Returns the previous runner; an empty one restores the modal dialog.
    static Runner SetRunner(Runner runner);
    // The moment chosen, or nothing when the user cancelled.
    static std::optional<int32_t> Ask(QWidget* parent, Clock now = {});

private:
    int32_t now() const;
    void followOption();

    Clock m_clock;
    QRadioButton* m_daysOption;
    QRadioButton* m_dateOption;
    QLineEdit* m_daysEdit;
    QDateEdit* m_datePicker;
    int32_t m_moment = 0;
};

} // namespace quillon
