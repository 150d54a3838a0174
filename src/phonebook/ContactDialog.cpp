#include "phonebook/ContactDialog.h"

#include "widgets/AutoAdvance.h"
#include "widgets/DatePickerWidth.h"
#include "widgets/DigitsOnlyValidator.h"
#include "widgets/UiText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quillon {

namespace {

ContactDialog::Runner& runner()
{
    static ContactDialog::Runner r;
    return r;
}

// A date the picker can show; false for a contact without a birth date.
bool toDateTime(const OleDate& date, QDateTime& out)
{
    if (date.value == 0.0)
        return false;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!date.toParts(year, month, day, hour, minute, second))
        return false;
    out = QDateTime(QDate(year, month, day), QTime(hour, minute, second));
    return out.isValid();
}

OleDate fromDateTime(const QDateTime& value)
{
    const QDate d = value.date();
    const QTime t = value.time();
    return OleDate::fromParts(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
}

QLineEdit* newEdit(QWidget* parent, int id)
{
    auto* edit = new QLineEdit(parent);
    ui::setControlId(edit, id);
    return edit;
}

// The limits hold for typing; a longer value already stored is shown whole, never cut.
void setLimitedText(QLineEdit* edit, const std::string& text, int limit)
{
    const QString value = ui::toQt(text);
    edit->setMaxLength(std::max(limit, static_cast<int>(value.size())));
    DigitsOnlyValidator::setStoredText(edit, value);
}

int charWidth(const QWidget* widget, int chars)
{
    return widget->fontMetrics().horizontalAdvance(QString(chars, QLatin1Char('0'))) + 14;
}

} // namespace

ContactDialog::ContactDialog(QWidget* parent)
    : QDialog(parent), m_nome(newEdit(this, kNome)), m_cognome(newEdit(this, kCognome)),
      m_descrizione(newEdit(this, kDescrizione)), m_intpref(newEdit(this, kIntpref)),
      m_oppref(newEdit(this, kOppref)), m_numero(newEdit(this, kNumero)), m_email(newEdit(this, kEmail)),
      m_birthDateSet(new QCheckBox(QStringLiteral("Data di nascita"), this)),
      m_dataNascita(new QDateTimeEdit(this)),
      m_firstToLast(new QRadioButton(QStringLiteral("Dal primo all'ultimo"), this)),
      m_lastToFirst(new QRadioButton(QStringLiteral("Dall'ultimo al primo"), this))
{
    setObjectName(QStringLiteral("d%1").arg(kDialogId));

    m_intpref->setFixedWidth(charWidth(this, kIntprefMax + 1));
    m_oppref->setFixedWidth(charWidth(this, kOpprefMax + 1));
    m_numero->setMinimumWidth(charWidth(this, kNumeroMax + 1));
    m_nome->setMinimumWidth(260);

    ui::setControlId(m_dataNascita, kDataNascita);
    m_birthDateSet->setObjectName(QStringLiteral("birthDateSet"));
    m_dataNascita->setDisplayFormat(QLocale().dateFormat(QLocale::LongFormat));
    FitLongestDate(m_dataNascita);
    m_dataNascita->setCalendarPopup(true);
    // The long format changes width with the day and month names: take the row's width.
    m_dataNascita->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_dataNascita->setMinimumDateTime(QDateTime(QDate(100, 1, 1), QTime(0, 0)));
    m_dataNascita->setMaximumDateTime(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)));
    connect(m_birthDateSet, &QCheckBox::toggled, m_dataNascita, &QWidget::setEnabled);

    ui::setControlId(m_firstToLast, kFirstToLast);
    ui::setControlId(m_lastToFirst, kLastToFirst);
    auto* order = new QButtonGroup(this);
    order->addButton(m_firstToLast);
    order->addButton(m_lastToFirst);

    DigitsOnlyValidator::install({m_intpref, m_oppref, m_numero});
    // The number's three fields share the row's label, and the box beside the picker is no label.
    m_intpref->setAccessibleName(QStringLiteral("Prefisso internazionale"));
    m_oppref->setAccessibleName(QStringLiteral("Prefisso operatore"));
    m_numero->setAccessibleName(QStringLiteral("Numero"));
    m_dataNascita->setAccessibleName(QStringLiteral("Data di nascita"));
    new AutoAdvance(m_intpref, 2, m_oppref, true);
    new AutoAdvance(m_oppref, 3, m_numero, true);

    auto* phone = new QHBoxLayout;
    phone->setSpacing(4);
    phone->addWidget(new QLabel(QStringLiteral("+"), this));
    phone->addWidget(m_intpref);
    phone->addWidget(m_oppref);
    phone->addWidget(m_numero, 1);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->addRow(QStringLiteral("Nome"), m_nome);
    form->addRow(QStringLiteral("Cognome"), m_cognome);
    form->addRow(QStringLiteral("Descrizione"), m_descrizione);
    form->addRow(QStringLiteral("Telefono"), phone);
    form->addRow(QStringLiteral("Indirizzo e-mail"), m_email);
    form->addRow(m_birthDateSet, m_dataNascita);

    auto* orderBox = new QVBoxLayout;
    orderBox->setSpacing(2);
    orderBox->addWidget(new QLabel(QStringLiteral("Ordine di invio dei sottomessaggi:"), this));
    orderBox->addWidget(m_firstToLast);
    orderBox->addWidget(m_lastToFirst);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("c1"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annulla"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("c2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &ContactDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ContactDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addSpacing(6);
    layout->addLayout(orderBox);
    layout->addSpacing(6);
    layout->addWidget(buttons);

    setContact(NewContact());
    setFixedHeight(sizeHint().height());
    m_nome->setFocus();
}

Contact ContactDialog::NewContact()
{
    // No birth date until the user gives one: the picker proposes today once the box is ticked.
    return Contact();
}

void ContactDialog::setContact(const Contact& contact)
{
    m_initial = contact;
    m_nome->setText(ui::toQt(contact.nome));
    m_cognome->setText(ui::toQt(contact.cognome));
    m_descrizione->setText(ui::toQt(contact.descrizione));
    setLimitedText(m_intpref, contact.intpref, kIntprefMax);
    setLimitedText(m_oppref, contact.oppref, kOpprefMax);
    setLimitedText(m_numero, contact.numero, kNumeroMax);
    m_email->setText(ui::toQt(contact.email));
    QDateTime date;
    const bool hasDate = toDateTime(contact.dataNascita, date);
    m_dataNascita->setDateTime(hasDate ? date : QDateTime::currentDateTime());
    m_birthDateSet->setChecked(hasDate);
    m_dataNascita->setEnabled(hasDate);
    (contact.ordine == 0 ? m_lastToFirst : m_firstToLast)->setChecked(true);
}

Contact ContactDialog::contact() const
{
    Contact c = m_initial;
    c.nome = ui::fromQt(m_nome->text());
    c.cognome = ui::fromQt(m_cognome->text());
    c.descrizione = ui::fromQt(m_descrizione->text());
    c.intpref = ui::fromQt(m_intpref->text());
    c.oppref = ui::fromQt(m_oppref->text());
    c.numero = ui::fromQt(m_numero->text());
    c.email = ui::fromQt(m_email->text());
    QDateTime initialDate;
    if (m_birthDateSet->isChecked())
        c.dataNascita = fromDateTime(m_dataNascita->dateTime());
    else if (toDateTime(m_initial.dataNascita, initialDate))
        c.dataNascita = OleDate{}; // the date was taken away: 0.0 stands for none
    c.ordine = m_lastToFirst->isChecked() ? 0 : 1;
    return c;
}

void ContactDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_nome->setFocus(Qt::OtherFocusReason);
}

ContactDialog::Runner ContactDialog::SetRunner(Runner r)
{
    Runner previous = std::move(runner());
    runner() = std::move(r);
    return previous;
}

std::optional<Contact> ContactDialog::Ask(QWidget* parent, const QString& title, const Contact& initial)
{
    if (runner())
        return runner()(parent, title, initial);
    ContactDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setContact(initial);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.contact();
}

} // namespace quillon
