/*
 * Lets the user put together a contact search as a sentence (field, condition, value) plus a mode
 * for the current selection, and returns it as a ContactSearch. Choosing a field drives the rest:
 * onFieldChanged refills the conditions and swaps the text box for the date box. The field and
 * condition lists are editable, so typed text is matched to a list entry before it counts;
 * m_fieldTyped marks field text not yet matched, and m_conditionsOf tells which field the listed
 * conditions belong to. Ask shows the dialog and reads search() only after it was accepted.
 */
#include "phonebook/SearchContactsDialog.h"

#include "widgets/UiText.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace quillon {

namespace {

// The position in this array is the list index, and search() stores it as the field number, so the
// order must match the constants of ContactSearch.
const char* const kFields[] = {"il nome", "il cognome", "la descrizione", "la data di nascita"};

// In index order; the birth date offers the first five.
const char* const kConditions[] = {"sia uguale a",
                                   "sia maggiore di",
                                   "sia maggiore o uguale a",
                                   "sia minore di",
                                   "sia minore o uguale a",
                                   "sia diverso da",
                                   "contenga",
                                   "inizi per"};

// The position becomes the button's id in m_modes and then the mode of the search, so this order
// is tied to ContactSearch too.
const char* const kModes[] = {
    "Ignora la selezione corrente", "Aggiungi i contatti trovati alle selezioni correnti",
    "Cerca solo tra i contatti già selezionati", "Rimuovi dai contatti selezionati"};

// Holds the replacement for exec() that SetRunner installs; while it is empty, Ask shows the
// dialog itself. It is returned by reference so that SetRunner can exchange it.
SearchContactsDialog::Runner& runner()
{
    static SearchContactsDialog::Runner r;
    return r;
}

// The user's regional settings; without any (the C locale) the Italian ones the program speaks.
QLocale dateLocale()
{
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::Italian, QLocale::Italy);
    return locale;
}

// The short date format with the year in full: a birth date needs its century.
QString shortDateFormat(const QLocale& locale)
{
    // "dd/MM/yy" becomes "dd/MM/yyyy". The check matters: replace would find "yy" twice in a
    // format that already has "yyyy" and turn it into eight letters.
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (!format.contains(QStringLiteral("yyyy")))
        format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return format;
}

// Room for the longest entry, so that a list does not change width with its content.
void fitLongest(QComboBox* combo, const char* const* texts, size_t count)
{
    // Lengths are counted in decoded characters, not UTF-8 bytes. For the conditions the longest
    // is "sia maggiore o uguale a" with 23, so the list gets room for 24.
    int widest = 0;
    for (size_t i = 0; i < count; ++i)
        widest = std::max(widest, static_cast<int>(QString::fromUtf8(texts[i]).size()));
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(widest + 1);
}

} // namespace

SearchContactsDialog::SearchContactsDialog(QWidget* parent)
    : QDialog(parent), m_field(new QComboBox(this)), m_condition(new QComboBox(this)),
      m_text(new QLineEdit(this)), m_date(new QDateEdit(QDate::currentDate(), this)),
      m_modes(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("d%1").arg(kDialogId));
    setWindowTitle(QStringLiteral("Cerca i contatti..."));

    auto* where = new QLabel(QStringLiteral("nei quali"), this);
    where->setObjectName(QStringLiteral("whereLabel"));

    ui::setControlId(m_field, kFieldList);
    m_field->setEditable(true);
    // Typed text must never become a new entry, since the indexes serve as field numbers.
    m_field->setInsertPolicy(QComboBox::NoInsert);
    for (const char* field : kFields)
        m_field->addItem(QString::fromUtf8(field));
    // Adding the first entry to an empty list selects it; this puts the list back to no choice.
    // The signals are connected further down, so onFieldChanged does not run yet.
    m_field->setCurrentIndex(-1);
    fitLongest(m_field, kFields, std::size(kFields));

    ui::setControlId(m_condition, kConditionList);
    m_condition->setEditable(true);
    m_condition->setInsertPolicy(QComboBox::NoInsert);
    m_condition->addItem(QString());
    m_condition->setCurrentIndex(-1);
    fitLongest(m_condition, kConditions, std::size(kConditions));

    ui::setControlId(m_text, kTextEdit);
    m_text->setMinimumWidth(160);
    ui::setControlId(m_date, kDatePicker);
    const QLocale locale = dateLocale();
    m_date->setLocale(locale);
    m_date->setDisplayFormat(shortDateFormat(locale));
    m_date->setCalendarPopup(true);
    m_date->setMinimumWidth(160);
    m_date->hide();
    // The controls make one sentence with no label of their own.
    m_field->setAccessibleName(QStringLiteral("Campo in cui cercare"));
    m_condition->setAccessibleName(QStringLiteral("Condizione"));
    m_text->setAccessibleName(QStringLiteral("Testo da cercare"));
    m_date->setAccessibleName(QStringLiteral("Data da cercare"));

    auto* modeBox = new QGroupBox(this);
    auto* modeLayout = new QVBoxLayout(modeBox);
    for (int i = 0; i < 4; ++i) {
        auto* radio = new QRadioButton(QString::fromUtf8(kModes[i]), modeBox);
        ui::setControlId(radio, kFirstMode + i);
        m_modes->addButton(radio, i);
        modeLayout->addWidget(radio);
    }
    m_modes->button(ContactSearch::IgnoreSelection)->setChecked(true);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* search = buttons->addButton(QStringLiteral("Cerca"), QDialogButtonBox::AcceptRole);
    ui::setControlId(search, 1);
    search->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancella"), QDialogButtonBox::RejectRole);
    ui::setControlId(cancel, 2);
    // Goes through the override, which takes a typed field before the dialog closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &SearchContactsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The text and the date take turns in one place.
    auto* condition = new QGridLayout;
    condition->addWidget(where, 0, 0);
    condition->addWidget(m_field, 0, 1);
    condition->addWidget(m_condition, 0, 2);
    condition->addWidget(m_text, 0, 3);
    condition->addWidget(m_date, 0, 3);
    condition->setColumnStretch(3, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(condition);
    layout->addSpacing(6);
    layout->addWidget(modeBox);
    layout->addWidget(buttons);

    connect(m_field, &QComboBox::currentIndexChanged, this, &SearchContactsDialog::onFieldChanged);
    // textEdited comes from the user's typing alone, so texts set by the code don't raise the
    // flag.
    connect(m_field->lineEdit(), &QLineEdit::textEdited, this, [this] { m_fieldTyped = true; });
    connect(m_field->lineEdit(), &QLineEdit::editingFinished, this, &SearchContactsDialog::takeTypedField);
}

// Rebuilds everything that depends on the field. For a negative index, setCurrentIndex(0) calls
// this method again through the signal, and that inner call does the work.
void SearchContactsDialog::onFieldChanged(int index)
{
    m_fieldTyped = false;
    if (index < 0) {
        // A change that leaves no field chosen chooses the first one.
        m_field->setCurrentIndex(0);
        return;
    }
    const bool date = index == ContactSearch::DataNascita;
    m_condition->clear();
    // Only the first entries of kConditions are offered, as many as the field allows, so an index
    // in the list is also an index in the array.
    for (int i = 0; i < ContactSearch::ConditionCount(index); ++i)
        m_condition->addItem(QString::fromUtf8(kConditions[i]));
    m_conditionsOf = index;
    m_text->setVisible(!date);
    m_date->setVisible(date);
    // The condition chosen for the previous field is not kept; the new list starts at "sia uguale
    // a".
    m_condition->setCurrentIndex(0);
}

// The field list is editable: text typed there chooses the field it names (ignoring case) once the
// user leaves it; text that names no field is a change that leaves no field chosen.
void SearchContactsDialog::takeTypedField()
{
    if (!m_fieldTyped)
        return;
    m_fieldTyped = false;
    // The whole text has to match: "IL COGNOME" gives 1, while "cognome" alone gives -1, which max
    // turns into 0, the first field.
    const int named = std::max(0, m_field->findText(m_field->currentText(), Qt::MatchFixedString));
    // A different index sets off onFieldChanged. With the same index no signal would come and the
    // typed text would stay, so the other branch writes the entry's own text back.
    if (named != m_field->currentIndex())
        m_field->setCurrentIndex(named);
    else
        m_field->setEditText(m_field->itemText(named));
}

// Returns the index of the condition, or -1 when the typed text names none in the list. With "sia
// uguale a" current and "contenga" typed, the first comparison fails and the search by text finds
// 6, or -1 for the birth date, whose list stops after five.
int SearchContactsDialog::chosenCondition() const
{
    if (m_conditionsOf < 0)
        return ContactSearch::NoCondition;
    // Typed text counts when it names a condition of the list, ignoring case.
    const QString typed = m_condition->currentText();
    const int current = m_condition->currentIndex();
    if (current >= 0 && m_condition->itemText(current).compare(typed, Qt::CaseInsensitive) == 0)
        return current;
    return m_condition->findText(typed, Qt::MatchFixedString);
}

ContactSearch SearchContactsDialog::search() const
{
    ContactSearch s;
    const int field = m_field->currentIndex();
    // A field typed over the chosen one and not yet taken is no choice.
    if (field >= 0 && m_field->itemText(field).compare(m_field->currentText(), Qt::CaseInsensitive) == 0)
        s.field = field;
    // Without a valid field the condition is dropped too, whatever its list shows.
    s.condition = s.field == ContactSearch::NoField ? ContactSearch::NoCondition : chosenCondition();
    s.text = ui::fromQt(m_text->text());
    const QDate day = m_date->date();
    // Text and date are both filled in for any field; the hidden control gives the value it last
    // held.
    s.date = OleDate::fromParts(day.year(), day.month(), day.day());
    // One button is checked from the start and the group is exclusive, so this is a mode from 0 to
    // 3.
    s.mode = m_modes->checkedId();
    return s;
}

// The dialog can be accepted while the field list still has the focus. If the text was already
// taken, the cleared flag makes this call do nothing.
void SearchContactsDialog::accept()
{
    takeTypedField();
    QDialog::accept();
}

// Returns the runner that was set before, so that a caller can put it back; an empty one brings
// back exec().
SearchContactsDialog::Runner SearchContactsDialog::SetRunner(Runner r)
{
    Runner previous = std::move(runner());
    runner() = std::move(r);
    return previous;
}

std::optional<ContactSearch> SearchContactsDialog::Ask(QWidget* parent)
{
    SearchContactsDialog dialog(parent);
    // A runner decides by its return value alone. If it returns true without calling accept(),
    // field text still waiting to be taken counts as no field in search() unless it matches the
    // current entry.
    const bool accepted = runner() ? runner()(dialog) : dialog.exec() == QDialog::Accepted;
    if (!accepted)
        return std::nullopt;
    return dialog.search();
}

} // namespace quillon
