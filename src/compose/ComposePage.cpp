#include "compose/ComposePage.h"
#include "widgets/CommandIds.h"

#include "common/Clock.h"
#include "common/Cp1252.h"
#include "common/MessageBox.h"
#include "compose/ComposeQueueCommand.h"
#include "compose/ComposeTextTools.h"
#include "compose/MessageTextEdit.h"
#include "compose/PartColouring.h"
#include "compose/TextLinesFile.h"
#include "delivery/DeliveryRoute.h"
#include "delivery/RouteCounters.h"
#include "delivery/web/GatewayRoute.h"
#include "gateway/GatewayProvider.h"
#include "message/SmsCounters.h"
#include "phonebook/ContactListView.h"
#include "phonebook/PhoneBookListCommands.h"
#include "platform/SoundPlayer.h"
#include "settings/Options.h"
#include "widgets/AutoAdvance.h"
#include "widgets/CommandMenus.h"
#include "widgets/DatePickerWidth.h"
#include "widgets/DigitsOnlyValidator.h"
#include "widgets/FocusFrameStyle.h"
#include "widgets/PlainFrame.h"
#include "widgets/UiText.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QTimeEdit>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace quillon {

namespace {

// Commands of the text tools and the templates.
bool isTextToolCommand(int id)
{
    return (id >= 32847 && id <= 32849) ||
           (id >= CommandId::kSaveTemplates && id <= CommandId::kLastDeleteTemplate);
}

// Text that cannot be sent as it stands (longer than one part while splitting is off).
const QColor kBeyondLimitColour(0x90, 0x90, 0x90);

// A colour option, 0x00BBGGRR.
QColor colourOf(uint32_t bgr)
{
    // 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF.
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

// The last characters of a preview.
std::string lastCharacters(const std::string& text, size_t count)
{
    return text.size() <= count ? text : text.substr(text.size() - count);
}

// A contact as IsSameContact compares them: the number as it is, the name ignoring case.
std::string contactKey(const Contact& c)
{
    // The separators keep the fields apart: without them "39" + "0" and "3" + "90" would give one
    // key for two different numbers.
    std::string key = c.intpref;
    key += '\x01';
    key += c.oppref;
    key += '\x01';
    key += c.numero;
    key += '\x01';
    // Each character goes through unsigned char, as an accented letter may be a negative char.
    for (char ch : c.nome)
        key += static_cast<char>(Cp1252::foldCase(static_cast<unsigned char>(ch)));
    return key;
}

QLineEdit* newField(QWidget* parent, int id, int maxLength = 0)
{
    auto* field = new QLineEdit(parent);
    ui::setControlId(field, id);
    if (maxLength > 0)
        field->setMaxLength(maxLength);
    return field;
}

QComboBox* newLineCombo(QWidget* parent, int id)
{
    auto* combo = new QComboBox(parent);
    combo->setEditable(true);
    // Otherwise Return would add the typed line to the list.
    combo->setInsertPolicy(QComboBox::NoInsert);
    // What the user types stays as typed: no completion from the list.
    combo->setCompleter(nullptr);
    // The width comes from 16 characters, not from the longest line in the list, so a long header
    // cannot stretch the page.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(16);
    combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ui::setControlId(combo, id);
    return combo;
}

int charsWidth(const QWidget* widget, int chars)
{
    return widget->fontMetrics().horizontalAdvance(QString(chars, QLatin1Char('0'))) + 14;
}

} // namespace

// m_templ is set up from m_setup, not from the parameter, which has been moved from by then;
// m_setup must therefore be declared before it.
ComposePage::ComposePage(ComposePageSetup setup, QWidget* parent)
    : QWidget(parent), m_setup(std::move(setup)), m_templ(m_setup.templateMessage)
{
    setObjectName(QStringLiteral("d%1").arg(kDialogId));
    setWindowTitle(QStringLiteral("Composizione messaggi"));
    buildControls();

    // 1: the text reports its changes and its selection.
    connect(m_text, &MessageTextEdit::edited, this, &ComposePage::Recount);
    connect(m_text, &MessageTextEdit::selectionMoved, this, &ComposePage::onSelectionMoved);
    connect(m_text, &MessageTextEdit::contextMenuWanted, this, &ComposePage::showContextMenu);

    // 2: the list hides what the page does not need; it follows the phonebook by itself.
    for (int column : {0, 4, 5, 6, 7, 8})
        m_list->HideColumn(column);
    // A model reset clears the selection without a selectionChanged signal, so the copy kept by
    // keepListSelection is still there when restoreListSelection runs.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ComposePage::keepListSelection);
    connect(&m_list->model(), &QAbstractItemModel::modelReset, this, &ComposePage::restoreListSelection);

    // 3: the ready-made headers and signatures.
    fillLists();

    // 4: the template's recipient.
    m_list->SelectContact(m_templ.recipient);

    // 5: the provider and the counters' limit.
    m_templ.provider = routeName();
    m_setup.counters.maxLength = routeCapabilities().partChars;
    m_setup.counters.charsLeft = routeCapabilities().partChars;

    // 6: the fields.
    enableTemporary();
    loadFields();

    m_tools =
        std::make_unique<ComposeTextTools>(m_setup.programFolder, m_setup.dataFolder, m_setup.menu, this);
    m_tools->RebuildTemplateMenus();

    if (m_setup.menu) {
        if (QMenu* edit = m_setup.menu->topMenu(CommandMenus::kEditMenu))
            connect(edit, &QMenu::aboutToShow, this, &ComposePage::updatePasteEnabled);
    }
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        connect(clipboard, &QClipboard::dataChanged, this, &ComposePage::updatePasteEnabled);
    updatePasteEnabled();
}

ComposePage::~ComposePage() = default;

void ComposePage::buildControls()
{
    m_header = newLineCombo(this, kHeader);
    m_header->setToolTip(QString());
    m_text = new MessageTextEdit(this);
    ui::setControlId(m_text, kText);
    UsePlainFrame(m_text);
    m_signature = newLineCombo(this, kSignature);
    m_signature->setToolTip(QString());
    m_flash = new QCheckBox(QStringLiteral("Messaggio \"Flash\""), this);
    ui::setControlId(m_flash, kFlash);
    m_copyToSender = new QCheckBox(QStringLiteral("In&via copia del messaggio al mittente"), this);
    ui::setControlId(m_copyToSender, kCopyToSender);
    m_copyOption = m_setup.options.sendCopyToSender;
    m_copyToSender->setChecked(m_copyOption);

    auto* scheduleFrame = new QFrame(this);
    ui::setControlId(scheduleFrame, kScheduleFrame);
    scheduleFrame->setFrameShape(QFrame::StyledPanel);
    scheduleFrame->setFrameShadow(QFrame::Sunken);
    UsePlainFrame(scheduleFrame);
    m_schedule = new QCheckBox(QStringLiteral("Imposta data e ora di invio:"), scheduleFrame);
    ui::setControlId(m_schedule, kSchedule);
    const QDateTime now = QDateTime::currentDateTime();
    m_date = new QDateEdit(now.date(), scheduleFrame);
    ui::setControlId(m_date, kDate);
    m_date->setDisplayFormat(QLocale().dateFormat(QLocale::LongFormat));
    m_date->setCalendarPopup(true);
    // Message times are 32-bit seconds since 1970.
    m_date->setDateRange(QDate(1970, 1, 2), QDate(2038, 1, 18));
    m_date->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    FitLongestDate(m_date);
    m_time = new QTimeEdit(now.time(), scheduleFrame);
    ui::setControlId(m_time, kTime);
    m_time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    m_time->setMinimumWidth(m_time->sizeHint().width());
    m_date->setEnabled(false);
    m_time->setEnabled(false);

    m_queueButton = new QPushButton(QStringLiteral("Invia/&accoda il/gli SMS"), this);
    ui::setControlId(m_queueButton, kQueueButton);
    m_queueButton->setDefault(true);
    FocusFrameStyle::install(m_queueButton);
    m_queueButton->setMinimumHeight(m_queueButton->sizeHint().height() + 12);

    m_list = new ContactListView(m_setup.phoneBook, kList, this);
    m_listCommands = new PhoneBookListCommands(m_setup.phoneBook, *m_list, this);
    m_temporaryOn = new QCheckBox(QStringLiteral("I&nvia all'utente temporaneo:"), this);
    ui::setControlId(m_temporaryOn, kTemporaryOn);
    m_temporaryName = newField(this, kTemporaryName);
    m_temporaryIntpref = newField(this, kTemporaryIntpref, kIntprefMax);
    m_temporaryOppref = newField(this, kTemporaryOppref, kOpprefMax);
    m_temporaryNumero = newField(this, kTemporaryNumero, kNumeroMax);
    m_temporaryIntpref->setFixedWidth(charsWidth(this, kIntprefMax + 1));
    m_temporaryOppref->setFixedWidth(charsWidth(this, kOpprefMax + 1));
    m_temporaryNumero->setMinimumWidth(charsWidth(this, kNumeroMax));
    // The number's three fields share one label: each has its own name for a screen reader.
    m_temporaryIntpref->setAccessibleName(QStringLiteral("Prefisso internazionale"));
    m_temporaryOppref->setAccessibleName(QStringLiteral("Prefisso operatore"));
    m_temporaryNumero->setAccessibleName(QStringLiteral("Numero"));
    m_date->setAccessibleName(QStringLiteral("Data di invio"));
    m_time->setAccessibleName(QStringLiteral("Ora di invio"));
    setTemporaryFields(m_temporary);
    DigitsOnlyValidator::install({m_temporaryIntpref, m_temporaryOppref, m_temporaryNumero});
    new AutoAdvance(m_temporaryIntpref, 2, m_temporaryOppref, true);
    new AutoAdvance(m_temporaryOppref, 3, m_temporaryNumero, false);

    // --- Layout: the message on the left, its recipients on the right ---
    auto* headerLabel = new QLabel(QStringLiteral("&Intestazione:"), this);
    headerLabel->setBuddy(m_header);
    auto* textLabel = new QLabel(QStringLiteral("&Testo del messaggio:"), this);
    textLabel->setBuddy(m_text);
    auto* signatureLabel = new QLabel(QStringLiteral("&Firma:"), this);
    signatureLabel->setBuddy(m_signature);

    auto* headerRow = new QHBoxLayout;
    headerRow->addWidget(headerLabel);
    headerRow->addWidget(m_header, 1);
    auto* signatureRow = new QHBoxLayout;
    signatureRow->addWidget(signatureLabel);
    signatureRow->addWidget(m_signature, 1);
    // The two labels take the same width, so the fields start at one edge.
    const int labelWidth = std::max(headerLabel->sizeHint().width(), signatureLabel->sizeHint().width());
    headerLabel->setMinimumWidth(labelWidth);
    signatureLabel->setMinimumWidth(labelWidth);

    auto* scheduleLayout = new QGridLayout(scheduleFrame);
    scheduleLayout->setContentsMargins(6, 6, 6, 6);
    scheduleLayout->setSpacing(4);
    scheduleLayout->addWidget(m_schedule, 0, 0, 1, 2);
    scheduleLayout->addWidget(m_date, 1, 0);
    scheduleLayout->addWidget(m_time, 1, 1);
    scheduleLayout->setColumnStretch(0, 1);

    auto* left = new QVBoxLayout;
    left->addLayout(headerRow);
    left->addSpacing(4);
    left->addWidget(textLabel);
    left->addWidget(m_text, 1);
    left->addLayout(signatureRow);
    left->addSpacing(2);
    left->addWidget(m_flash);
    left->addWidget(scheduleFrame);

    auto* listLabel = new QLabel(QStringLiteral("&Destinatari dalla rubrica:"), this);
    listLabel->setBuddy(m_list);
    // A table takes no name from its label.
    m_list->setAccessibleName(QStringLiteral("Destinatari dalla rubrica"));

    auto* temporaryGrid = new QGridLayout;
    temporaryGrid->setHorizontalSpacing(4);
    auto* nameLabel = new QLabel(QStringLiteral("Nome:"), this);
    nameLabel->setBuddy(m_temporaryName);
    auto* numberLabel = new QLabel(QStringLiteral("Numero: +"), this);
    numberLabel->setBuddy(m_temporaryIntpref);
    auto* numberRow = new QHBoxLayout;
    numberRow->setSpacing(4);
    numberRow->addWidget(m_temporaryIntpref);
    numberRow->addWidget(m_temporaryOppref);
    numberRow->addWidget(m_temporaryNumero, 1);
    temporaryGrid->addWidget(nameLabel, 0, 0);
    temporaryGrid->addWidget(m_temporaryName, 0, 1);
    temporaryGrid->addWidget(numberLabel, 1, 0);
    temporaryGrid->addLayout(numberRow, 1, 1);
    temporaryGrid->setColumnStretch(1, 1);
    temporaryGrid->setContentsMargins(8, 0, 0, 0);

    auto* right = new QVBoxLayout;
    right->addWidget(listLabel);
    right->addWidget(m_list, 1);
    right->addSpacing(4);
    right->addWidget(m_temporaryOn);
    right->addLayout(temporaryGrid);
    right->addSpacing(4);
    right->addWidget(m_copyToSender);
    right->addSpacing(4);
    right->addWidget(m_queueButton);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(10);
    layout->addLayout(left, 3);
    layout->addLayout(right, 2);

    // Tab follows the reading order, down the message's column and then down the recipients' one,
    // whatever order the controls were made in.
    QWidget* previous = m_header;
    for (QWidget* next : std::initializer_list<QWidget*>{
             m_text, m_signature, m_flash, m_schedule, m_date, m_time, m_list, m_temporaryOn, m_temporaryName,
             m_temporaryIntpref, m_temporaryOppref, m_temporaryNumero, m_copyToSender, m_queueButton}) {
        QWidget::setTabOrder(previous, next);
        previous = next;
    }

    // --- Reports of the controls ---
    connect(m_header, &QComboBox::editTextChanged, this, [this](const QString& text) {
        if (m_loading)
            return;
        m_templ.header = ui::fromQt(text);
        Recount();
    });
    connect(m_signature, &QComboBox::editTextChanged, this, [this](const QString& text) {
        if (m_loading)
            return;
        m_templ.signature = ui::fromQt(text);
        Recount();
    });
    connect(m_flash, &QCheckBox::toggled, this, [this](bool on) { m_templ.flash = on; });
    connect(m_schedule, &QCheckBox::toggled, this, [this](bool on) {
        m_date->setEnabled(on);
        m_time->setEnabled(on);
        // Ticked by the user (mouse, keyboard or an assistive tool), the pickers propose the next
        // five-minute mark from now, never a time gone by; a message loaded brings its own time.
        if (on && !m_loadingSchedule)
            setPickers(NextScheduleProposal(nowSeconds()));
        if (on)
            setScheduleFromPickers();
        else
            m_scheduledTime = 0;
    });
    auto pickerChanged = [this] {
        if (m_schedule->isChecked())
            setScheduleFromPickers();
    };
    connect(m_date, &QDateEdit::dateChanged, this, pickerChanged);
    connect(m_time, &QTimeEdit::timeChanged, this, pickerChanged);
    connect(m_temporaryOn, &QCheckBox::toggled, this, &ComposePage::enableTemporary);
    connect(m_queueButton, &QPushButton::clicked, this, [this] { QueueMessage(); });
    // Queuing takes a deliberate act (the button, F2 or Ctrl+Enter): with automatic sending on, a message
    // queued goes straight out. Return in a one-line field only moves on to the next control.
    for (QLineEdit* field : {m_header->lineEdit(), m_signature->lineEdit(), m_temporaryName,
                             m_temporaryIntpref, m_temporaryOppref, m_temporaryNumero})
        connect(field, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
    for (QKeySequence keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, m_queueButton, &QPushButton::click);
    }

    for (QObject* watched : {static_cast<QObject*>(m_header), static_cast<QObject*>(m_header->lineEdit()),
                             static_cast<QObject*>(m_signature),
                             static_cast<QObject*>(m_signature->lineEdit()), static_cast<QObject*>(m_list)})
        watched->installEventFilter(this);
}

// Clearing and filling the combo boxes leaves their text blank, so loadFields has to follow to
// show the header and signature of m_templ again.
void ComposePage::fillLists()
{
    const std::string folder = m_setup.programFolder.empty() ? std::string(".") : m_setup.programFolder;
    const QScopedValueRollback<bool> loading(m_loading, true);
    for (auto [combo, file] : {std::pair{m_header, "subjects.txt"}, std::pair{m_signature, "signs.txt"}}) {
        combo->clear();
        // A blank first item: Qt makes the first item added to an empty box the current one, so a
        // line of the file would otherwise land in the field.
        combo->addItem(QString());
        for (const std::string& line : TextLinesFile::Read(folder + "/" + file))
            combo->addItem(ui::toQt(line));
    }
}

// Shows m_templ in the controls and tells whether header, signature or text differed; a changed
// flash box alone gives false. Header, signature and text are written only when they differ, so an
// unchanged text is not replaced under the user's caret.
bool ComposePage::loadFields()
{
    const QScopedValueRollback<bool> loading(m_loading, true);
    bool changed = false;
    const QString header = ui::toQt(m_templ.header);
    if (m_header->currentText() != header) {
        m_header->setEditText(header);
        changed = true;
    }
    const QString signature = ui::toQt(m_templ.signature);
    if (m_signature->currentText() != signature) {
        m_signature->setEditText(signature);
        changed = true;
    }
    m_flash->setChecked(m_templ.flash);
    // Compared in the model's encoding, the form Recount stores, so a typed character that the
    // model cannot hold does not count as a difference.
    if (ui::fromQt(m_text->PlainText()) != m_templ.text) {
        m_text->ReplaceText(ui::toQt(m_templ.text));
        changed = true;
    }
    return changed;
}

// The other direction of loadFields, which also takes the temporary recipient from its fields into
// m_temporary.
void ComposePage::saveFields()
{
    m_templ.header = ui::fromQt(m_header->currentText());
    m_templ.signature = ui::fromQt(m_signature->currentText());
    m_templ.flash = m_flash->isChecked();
    m_templ.text = ui::fromQt(m_text->PlainText());
    m_temporary = temporaryFromFields();
}

void ComposePage::Activate()
{
    // Without a difference there is no recount, and so no repeated header warning from it.
    if (loadFields())
        Recount();
}

// Splitting, colours and the route can change while the fields stay equal, so the recount does not
// depend on what loadFields returns.
void ComposePage::FollowOptions(bool newDefaultRecipient)
{
    loadFields();
    // The box starts as the option says: a changed option ticks or clears it again, an unchanged one
    // leaves the user's choice on the page alone.
    if (m_setup.options.sendCopyToSender != m_copyOption) {
        m_copyOption = m_setup.options.sendCopyToSender;
        m_copyToSender->setChecked(m_copyOption);
    }
    if (newDefaultRecipient)
        m_list->SelectContact(m_templ.recipient);
    Recount();
}

// Asks the current route; with no callback set, or one that gives null, the provider from the
// setup answers instead. routeName chooses in the same way, so name and limits belong together.
RouteCapabilities ComposePage::routeCapabilities() const
{
    const DeliveryRoute* route = m_setup.currentRoute ? m_setup.currentRoute() : nullptr;
    return route ? route->Capabilities() : GatewayRoute::CapabilitiesOf(m_setup.provider);
}

std::string ComposePage::routeName() const
{
    const DeliveryRoute* route = m_setup.currentRoute ? m_setup.currentRoute() : nullptr;
    return route ? route->Name() : m_setup.provider.name;
}

// Brings m_templ, the colours and the counters in line with the text control. Text and provider
// are stored first because RouteCounters::Compute gets them through m_templ. The colour ranges are
// worked out on the length of the model's text and then passed through ControlRanges together with
// the control's own text.
void ComposePage::Recount()
{
    const QString text = m_text->PlainText();
    m_templ.text = ui::fromQt(text);
    // The current route may have changed in the options.
    m_templ.provider = routeName();
    const Options& options = m_setup.options;
    const QColor color1 = colourOf(options.color1);
    const QColor color2 = colourOf(options.color2);
    const SmsCounters::Result result =
        RouteCounters::Compute(m_templ, routeCapabilities(), static_cast<int>(text.size()),
                               m_text->CaretPosition(), m_text->SelectionLength());
    if (result.status == SmsCounters::Status::HeaderTooLong) {
        // No parts to tell apart; the counters stay as they were.
        m_text->SetColours(color1, color2, {});
        MessageBox::ask(SmsCounters::kHeaderTooLongText, kTitleErrore, MessageBox::Icon::Warning,
                        MessageBox::Buttons::Ok);
        return;
    }

    const int textLength = static_cast<int>(m_templ.text.size());
    // This case goes before the two-colour option: with splitting off, differentColors has no
    // effect.
    if (!options.allowSplitting) {
        // Nothing after the first part would be sent: it is greyed, not coloured as a part of its own.
        m_text->SetColours(
            color1, kBeyondLimitColour,
            MessageTextEdit::ControlRanges(PartColouring::BeyondFirstPart(result.parts, textLength), text));
    } else if (options.differentColors) {
        m_text->SetColours(color1, color2,
                           MessageTextEdit::ControlRanges(
                               PartColouring::SecondColourRanges(result.parts, textLength), text));
    } else {
        m_text->SetColours(color1, color2, {});
    }

    m_setup.counters = result.counters;
    if (m_setup.showCounters)
        m_setup.showCounters();
}

// Updates only the caret and selection counters, without a recount or new colours. A scratch
// SmsCounters turns the positions into the form that is shown; equal values stop here, so
// showCounters is not called for nothing.
void ComposePage::onSelectionMoved()
{
    SmsCounters c;
    c.SetSelection(m_text->CaretPosition(), m_text->SelectionLength());
    SmsCounters& shown = m_setup.counters;
    if (shown.cursorPos == c.cursorPos && shown.charsSelected == c.charsSelected)
        return;
    shown.cursorPos = c.cursorPos;
    shown.charsSelected = c.charsSelected;
    if (m_setup.showCounters)
        m_setup.showCounters();
}

// The temporary recipient and the list exclude each other on the page: one of them is enabled at a
// time. Disabling does not clear the other side, and QueueMessage puts both into its request
// together with temporaryOn.
void ComposePage::enableTemporary()
{
    const bool on = m_temporaryOn->isChecked();
    for (QLineEdit* field : {m_temporaryName, m_temporaryIntpref, m_temporaryOppref, m_temporaryNumero})
        field->setEnabled(on);
    m_list->setEnabled(!on);
}

void ComposePage::setScheduleFromPickers()
{
    // The local date and time of day, the platform deciding on daylight saving.
    const QDateTime local(m_date->date(), m_time->time());
    const qint64 seconds = local.toSecsSinceEpoch();
    // Clamped before the cast: a time before 1970 becomes 0, and one beyond 2147483647 stays at
    // that value instead of wrapping round.
    m_scheduledTime =
        static_cast<int32_t>(std::clamp<qint64>(seconds, 0, std::numeric_limits<int32_t>::max()));
}

// Whole steps gone by, plus one: 1000 / 300 = 3 gives 1200. A time exactly on a mark moves on as
// well: 1200 gives 1500, so now itself is not proposed.
int32_t ComposePage::NextScheduleProposal(int32_t now)
{
    constexpr int32_t kStep = 5 * 60;
    return (now / kStep + 1) * kStep;
}

// Both setters can fire pickerChanged. With the box ticked, the first may join the new date to the
// old time for a moment; the second then puts m_scheduledTime right.
void ComposePage::setPickers(int32_t time)
{
    const QDateTime local = QDateTime::fromSecsSinceEpoch(time);
    m_date->setDate(local.date());
    m_time->setTime(local.time());
}

void ComposePage::setTemporaryFields(const MobileNumber& number)
{
    // The limits hold for typing; a longer number loaded from a message is shown whole.
    auto set = [](QLineEdit* field, const std::string& value, int limit) {
        const QString text = ui::toQt(value);
        // Raised before the text is set, as QLineEdit cuts a text to its maximum length: with a
        // limit of 4, a stored value of 6 characters makes the limit 6, and the next short value
        // brings it back to 4.
        field->setMaxLength(std::max(limit, static_cast<int>(text.size())));
        DigitsOnlyValidator::setStoredText(field, text);
    };
    m_temporaryName->setText(ui::toQt(number.nome));
    set(m_temporaryIntpref, number.intpref, kIntprefMax);
    set(m_temporaryOppref, number.oppref, kOpprefMax);
    set(m_temporaryNumero, number.numero, kNumeroMax);
}

MobileNumber ComposePage::temporaryFromFields() const
{
    // Starts from the last number, so a member with no field on the page is carried over.
    MobileNumber number = m_temporary;
    number.nome = ui::fromQt(m_temporaryName->text());
    number.intpref = ui::fromQt(m_temporaryIntpref->text());
    number.oppref = ui::fromQt(m_temporaryOppref->text());
    number.numero = ui::fromQt(m_temporaryNumero->text());
    return number;
}

// Goes the whole way from the fields to the queue: saveFields, a request, then ComposeQueueCommand
// with the login and queue callbacks. False means that the command did not succeed; the text then
// stays in place and no sound is played.
bool ComposePage::QueueMessage()
{
    saveFields();
    ComposeQueueRequest request;
    request.text = m_templ.text;
    request.temporaryOn = m_temporaryOn->isChecked();
    request.temporary = m_temporary;
    // The contacts are copied, so the request does not depend on the list while the command runs.
    for (const Contact* contact : m_list->SelectedContacts())
        request.selected.push_back(*contact);
    request.copyToSender = m_copyToSender->isChecked();
    request.scheduledTime = m_scheduledTime;

    ComposeQueueCommand::Services services;
    // A callback that is not set is replaced by one that answers false, so the command sees a
    // refusal instead of calling an empty function.
    services.ensureLogin = m_setup.ensureLogin ? m_setup.ensureLogin : [](SmsRecord&) { return false; };
    services.queue =
        m_setup.queueMessages ? m_setup.queueMessages : [](const std::vector<SmsRecord>&) { return false; };
    m_templ.provider = routeName();
    if (!ComposeQueueCommand(m_setup.options, routeCapabilities()).Run(m_templ, request, services))
        return false;

    // Only after Run has succeeded, so a refused message is not lost.
    if (m_setup.options.clearText)
        m_text->ClearAll();
    if (m_setup.sound)
        m_setup.sound->PlayBeep(SoundPlayer::Beep::Default);
    return true;
}

void ComposePage::LoadMessage(const SmsRecord& record)
{
    // 1: the sending time.
    if (record.time != 0) {
        setPickers(record.time);
        m_loadingSchedule = true;
        m_schedule->setChecked(true);
        m_loadingSchedule = false;
        m_scheduledTime = record.time;
    } else {
        m_schedule->setChecked(false);
        m_scheduledTime = 0;
    }
    // 2-3: text, header and signature.
    m_text->ReplaceText(ui::toQt(record.text));
    m_templ.text = record.text;
    m_templ.header = record.header;
    m_templ.signature = record.signature;
    // 4: the recipient, from the phonebook when it is there; otherwise as the temporary recipient.
    if (m_list->SelectContact(record.recipient)) {
        // A temporary recipient left on from before would take the message instead.
        m_temporaryOn->setChecked(false);
    } else {
        m_temporary = static_cast<const MobileNumber&>(record.recipient);
        setTemporaryFields(m_temporary);
        m_temporaryOn->setChecked(true);
    }
    // 5: fields, recount, focus.
    loadFields();
    enableTemporary();
    Recount();
    m_text->setFocus(Qt::OtherFocusReason);
}

// True means that the command was dealt with here. The page's own commands are tried first, then
// the list's, then the text tools'; an id that none of them takes gives false.
bool ComposePage::HandleCommand(int id)
{
    switch (id) {
    case CommandId::kQueueMessage:
        // Handled even when nothing was queued: the result tells who takes the command, not
        // whether it succeeded.
        QueueMessage();
        return true;
    case CommandId::kCut:
        m_text->cut();
        return true;
    case CommandId::kCopy:
        m_text->copy();
        return true;
    case CommandId::kPaste:
        m_text->paste();
        return true;
    case CommandId::kDeleteSelection:
        m_text->DeleteSelection();
        return true;
    case CommandId::kClearText:
        m_text->ClearAll();
        return true;
    default:
        break;
    }
    // The "&Rubrica" commands act on the recipient list, as on the phonebook page.
    if (m_listCommands && m_listCommands->HandleCommand(id))
        return true;
    if (!isTextToolCommand(id) || !m_tools)
        return false;
    // The tools are handed m_templ, so what stands on the page has to be in it first.
    saveFields();
    bool changed = false;
    if (!m_tools->HandleCommand(id, m_templ, changed))
        return false;
    if (changed) {
        // What the tool changed goes back to the controls, and the recount follows once text,
        // header and signature agree with m_templ.
        m_text->ReplaceText(ui::toQt(m_templ.text));
        loadFields();
        Recount();
    }
    return true;
}

std::string ComposePage::preview(const std::string& tmpl) const
{
    // The preview shows what the recipient gets; a stored password stays hidden.
    SmsRecord shown = m_templ;
    // Masked in the copy, so m_templ keeps the real password; six characters become six asterisks.
    shown.password.assign(m_templ.password.size(), '*');
    return lastCharacters(shown.Expand(tmpl, 0, 0, 0), kPreviewLength);
}

std::string ComposePage::HeaderPreview() const
{
    return preview(m_templ.header);
}

std::string ComposePage::SignaturePreview() const
{
    if (m_templ.signature.empty())
        return lastCharacters(ui::fromQt(ui::text(kNoSignatureText)), kPreviewLength);
    return preview(m_templ.signature);
}

// Works out a preview at the moment its tooltip is asked for, so it follows the latest fields and
// recipient. Returning true there ends the event and keeps Qt's own tooltip away; a FocusOut is
// only noted and goes on to its normal handling.
bool ComposePage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const bool header = watched == m_header || watched == m_header->lineEdit();
        const bool signature = watched == m_signature || watched == m_signature->lineEdit();
        if (header || signature) {
            auto* help = static_cast<QHelpEvent*>(event);
            const std::string text = header ? HeaderPreview() : SignaturePreview();
            QWidget* combo = header ? m_header : m_signature;
            if (text.empty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), ui::toQt(text), combo);
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && watched == m_list) {
        // The previews follow the recipient chosen last.
        m_templ.recipient = m_list->GetCurrentContact();
    }
    return QWidget::eventFilter(watched, event);
}

void ComposePage::showContextMenu(const QPoint& globalPos)
{
    if (!m_setup.menu)
        return;
    QMenu* edit = m_setup.menu->topMenu(CommandMenus::kEditMenu);
    if (!edit)
        return;
    // Paste has to match the clipboard before the menu is seen.
    updatePasteEnabled();
    edit->popup(globalPos);
}

void ComposePage::updatePasteEnabled()
{
    if (!m_setup.menu)
        return;
    if (QAction* paste = m_setup.menu->action(CommandId::kPaste))
        paste->setEnabled(m_text->canPaste());
}

// Stores copies, not pointers, since a rebuild of the list may replace the contacts. During a
// restore the guard skips the signals the new selection sends; restoreListSelection calls this
// once itself afterwards.
void ComposePage::keepListSelection()
{
    if (m_restoringSelection)
        return;
    m_keptSelection.clear();
    for (const Contact* contact : m_list->SelectedContacts())
        m_keptSelection.push_back(*contact);
}

// Finds the kept contacts again by key and joins neighbouring rows into ranges, selected in one
// call. With rows 2, 3, 4 and 7 wanted, the ranges are 2-4 and 7-7. Contacts with the same number
// and names that differ only in case share a key, so all of their rows are chosen.
void ComposePage::restoreListSelection()
{
    // A rebuild of the list drops its selection; the same contacts are chosen again where they still are.
    if (m_keptSelection.empty())
        return;
    std::unordered_set<std::string> wanted;
    for (const Contact& contact : m_keptSelection)
        wanted.insert(contactKey(contact));
    QItemSelection selection;
    const QAbstractItemModel& model = m_list->model();
    const int lastColumn = model.columnCount() - 1;
    int first = -1;
    const int rows = model.rowCount();
    // One step past the end: the row number equal to rows has no contact, so a run that reaches
    // the last row is closed too.
    for (int row = 0; row <= rows; ++row) {
        const Contact* contact = row < rows ? m_list->GetContactAt(row) : nullptr;
        const bool selected = contact && wanted.count(contactKey(*contact)) > 0;
        if (selected && first < 0) {
            first = row;
        } else if (!selected && first >= 0) {
            selection.select(model.index(first, 0), model.index(row - 1, lastColumn));
            first = -1;
        }
    }
    {
        const QScopedValueRollback<bool> restoring(m_restoringSelection, true);
        m_list->selectionModel()->select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Contacts no longer in the list drop out of the kept copy here.
    keepListSelection();
}

} // namespace quillon
