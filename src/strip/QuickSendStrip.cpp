#include "strip/QuickSendStrip.h"

#include "common/MessageBox.h"
#include "common/QtText.h"
#include "common/StringTable.h"
#include "compose/PartColouring.h"
#include "delivery/RouteCounters.h"
#include "phonebook/PhoneBook.h"
#include "settings/Options.h"
#include "strip/ListDropDownStyle.h"
#include "strip/QuickSendHost.h"
#include "strip/QuickSendRecipients.h"
#include "strip/QuickSendTextEdit.h"
#include "widgets/AppIcons.h"
#include "widgets/CommandIds.h"
#include "widgets/HelpWindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QStyleFactory>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace quillon {

namespace {

// The logo keeps the picture's proportions (200 x 60) at a height that fits one line.
constexpr QSize kLogoSize(67, 20);
// Gaps between the controls, and after the button.
constexpr int kLogoGap = 5;
constexpr int kTextGap = 7;
constexpr int kRightGap = 7;
// The edit's pixels around the tallest control and above and below the bar's frame.
constexpr int kFrameRoom = 6;
// The strip's colours are its own: the whole text black, every second part red.
const QColor kBaseColour(0, 0, 0);
const QColor kSecondColour(255, 0, 0);

QString text(int id)
{
    return toQString(StringTable::text(id));
}

} // namespace

// The host and the phonebook are kept by reference, so both must outlive the strip. The model is a
// child of the strip, which deletes it.
QuickSendStrip::QuickSendStrip(QuickSendHost& host, PhoneBook& phoneBook, QWidget* parent)
    : AppBarWindow(parent), m_host(host), m_phoneBook(phoneBook), m_model(new QuickSendRecipients(this))
{
    setObjectName(QStringLiteral("quickSendStrip"));
    setProperty(HelpWindow::kPageProperty, QStringLiteral("strip.html"));
    setWindowTitle(QStringLiteral("DEDEravu"));
    // The controls have to exist before thickness() is called below, because it asks them for
    // their size hints.
    buildControls();

    m_flags = kAllowTopBottom;
    m_widthStep = 0;
    m_heightStep = 0;
    AppBarState state = m_state;
    // The edge stays unknown until SetStripState chooses one, and GetStripState does not write an
    // unknown edge into the options.
    state.edge = AppBarEdge::kUnknown;
    state.autoHide = 0;
    state.alwaysOnTop = 1;
    const auto band = static_cast<uint32_t>(thickness());
    state.dockSize[AppBarEdge::kTop] = band;
    state.dockSize[AppBarEdge::kBottom] = band;
    m_state = state;
    setMinimumHeight(thickness());
}

QuickSendStrip::~QuickSendStrip() = default;

void QuickSendStrip::buildControls()
{
    m_logo = new QLabel(this);
    m_logo->setObjectName(QStringLiteral("stripLogo"));
    m_logo->setPixmap(AppIcons::render(QStringLiteral("program-logo.svg"), kLogoSize));
    m_logo->setFixedSize(kLogoSize);
    m_logo->setCursor(Qt::PointingHandCursor);
    m_logo->setAccessibleName(QStringLiteral("Quillon"));

    m_recipients = new QComboBox(this);
    m_recipients->setObjectName(QStringLiteral("stripRecipients"));
    m_recipients->setModel(m_model);
    m_recipients->setMaxVisibleItems(10);
    // Measured from a length, not from every contact of a long phonebook.
    m_recipients->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_recipients->setMinimumContentsLength(18);
    // A list below, ten rows high, that opens without measuring every contact.
    auto* style = new ListDropDownStyle(QStyleFactory::create(m_recipients->style()->name()));
    // QWidget::setStyle does not take ownership, so the style is made a child of the list it
    // serves and is deleted with it.
    style->setParent(m_recipients);
    m_recipients->setStyle(style);
    // The list took its scroll bar rule from the style it was made with.
    m_recipients->view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    if (auto* rows = qobject_cast<QListView*>(m_recipients->view()))
        rows->setUniformItemSizes(true);
    // A name too long for the list loses its end, where the description is, not its middle.
    m_recipients->view()->setTextElideMode(Qt::ElideRight);
    m_recipients->setAccessibleName(text(kRecipientName));
    // No row is chosen at first: ChosenContact gives null until the user picks one.
    m_recipients->setCurrentIndex(-1);

    m_text = new QuickSendTextEdit(this);
    m_text->setObjectName(QStringLiteral("stripText"));
    m_text->setAccessibleName(text(kTextName));

    m_send = new QPushButton(text(kSendText), this);
    m_send->setObjectName(QStringLiteral("stripSend"));
    m_send->setFlat(true);
    m_send->setDefault(true);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kRightGap, kMargin);
    // The gaps differ from place to place, so the layout's own spacing is zero and each gap is
    // added by hand.
    layout->setSpacing(0);
    layout->addWidget(m_logo, 0, Qt::AlignVCenter);
    layout->addSpacing(kLogoGap);
    layout->addWidget(m_recipients, 0, Qt::AlignVCenter);
    layout->addSpacing(kTextGap);
    // The only item with a stretch factor, so the text takes the width that the other controls
    // leave.
    layout->addWidget(m_text, 1, Qt::AlignVCenter);
    layout->addSpacing(kTextGap);
    layout->addWidget(m_send, 0, Qt::AlignVCenter);

    // Connected once all the controls exist, since the recipient handler reaches m_text through
    // recolour.
    connect(m_send, &QPushButton::clicked, this, &QuickSendStrip::Send);
    connect(m_text, &QuickSendTextEdit::sendRequested, this, &QuickSendStrip::Send);
    connect(m_text, &MessageTextEdit::edited, this, &QuickSendStrip::recolour);
    connect(m_text, &MessageTextEdit::contextMenuWanted, this, &QuickSendStrip::showMenuAt);
    // Both the address and a copy of the contact are kept for OnPhoneBookChanged. Row -1 makes the
    // address null and leaves the old copy in place, which does no harm because the address is
    // tested first.
    connect(m_recipients, &QComboBox::currentIndexChanged, this, [this](int row) {
        m_chosenAt = m_model->ContactAt(row);
        if (m_chosenAt)
            m_chosen = *m_chosenAt;
        showToolTip();
        recolour();
    });
}

int QuickSendStrip::thickness() const
{
    // The tallest control at the font and scale in use, or the logo when it is taller.
    const int controls = std::max({m_recipients->sizeHint().height(), m_text->sizeHint().height(),
                                   m_send->sizeHint().height(), m_logo->height()});
    // With a tallest control of 28 pixels this gives 28 + 2 * 3 + 6 = 40. The logo's fixed height
    // of 20 keeps the result from falling below 32.
    return controls + 2 * kMargin + kFrameRoom;
}

void QuickSendStrip::SetStripState(const Options& options)
{
    // Starts from the present state, so the dock sizes worked out in the constructor are kept.
    AppBarState state = m_state;
    state.autoHide = options.autoHide ? 1 : 0;
    // Any value other than the top edge counts as the bottom, so the bar gets a usable edge
    // whatever the option holds.
    state.edge = options.defPos == AppBarEdge::kTop ? AppBarEdge::kTop : AppBarEdge::kBottom;
    state.alwaysOnTop = options.alwaysOnTop ? 1 : 0;
    SetState(state);
}

void QuickSendStrip::GetStripState(Options& options) const
{
    options.autoHide = m_state.autoHide != 0;
    // An edge that is neither top nor bottom leaves the option alone; if it were stored,
    // SetStripState would read it back as the bottom.
    if (m_state.edge == AppBarEdge::kTop || m_state.edge == AppBarEdge::kBottom)
        options.defPos = m_state.edge;
    options.alwaysOnTop = m_state.alwaysOnTop != 0;
}

void QuickSendStrip::ArrangeControls()
{
    // Activating the layout places the controls now instead of at the next event. The bar is then
    // raised to the thickness they need, but a higher bar is not lowered.
    layout()->activate();
    if (height() < thickness())
        resize(width(), thickness());
}

void QuickSendStrip::OnPhoneBookChanged()
{
    // The chosen contact stays chosen when it is still there, unchanged.
    const Contact* keep = nullptr;
    // The order matters: the address is looked up in the phonebook first, and the && stops there
    // when the contact is gone, so IsSameContact is not called through a stale pointer.
    if (m_chosenAt && m_phoneBook.FindNode(m_chosenAt) != m_phoneBook.End() &&
        m_chosenAt->IsSameContact(m_chosen))
        keep = m_chosenAt;
    {
        // Resetting the model changes the current index, and the handler would then overwrite
        // m_chosenAt and m_chosen halfway through. Only the combo box's own signals are blocked,
        // so it still hears the model's reset.
        const QSignalBlocker blocker(m_recipients);
        m_model->Rebuild(m_phoneBook);
        // RowOf gives -1 for null, which leaves the list with no choice.
        m_recipients->setCurrentIndex(m_model->RowOf(keep));
    }
    // m_chosen needs no update, because a contact that is kept has just been matched with it.
    m_chosenAt = keep;
    showToolTip();
    recolour();
}

const Contact* QuickSendStrip::ChosenContact() const
{
    return m_model->ContactAt(m_recipients->currentIndex());
}

void QuickSendStrip::Send()
{
    const QString message = m_text->PlainText();
    if (message.isEmpty()) {
        MessageBox::ask(kEmptyTextText, kTitleAttenzione, MessageBox::Icon::Information,
                        MessageBox::Buttons::Ok);
        m_text->setFocus();
        return;
    }
    const Contact* contact = ChosenContact();
    if (!contact) {
        MessageBox::ask(kNoRecipientText, kTitleAttenzione, MessageBox::Icon::Information,
                        MessageBox::Buttons::Ok);
        m_recipients->setFocus();
        return;
    }
    // A message that was not queued (the login asked for was not given) keeps its text.
    if (!m_host.QueueQuickMessage(fromQString(message), *contact, m_host.TemplateMessage().signature))
        return;
    m_text->ClearAll();
    m_text->setFocus();
}

void QuickSendStrip::recolour()
{
    // Stays empty when the option is off, so SetColours then gets the base colour with no ranges
    // for the second.
    std::vector<MessageTextEdit::Range> second;
    if (m_host.DifferentColours()) {
        // The message as it would be sent, cut as it would be cut.
        const QString shown = m_text->PlainText();
        // A copy of the template, so the trial text and recipient do not reach the record the host
        // keeps.
        SmsRecord record = m_host.TemplateMessage();
        record.text = fromQString(shown);
        if (const Contact* contact = ChosenContact())
            record.recipient.AssignFrom(*contact);
        const SmsPartList parts = RouteCounters::Parts(record, m_host.RouteCapabilitiesNow());
        // The part ranges are positions in record.text, a std::string whose length can differ from
        // that of the QString on screen, so they are converted with the help of the shown text.
        second = MessageTextEdit::ControlRanges(
            PartColouring::SecondColourRanges(parts, static_cast<int>(record.text.size())), shown);
    }
    m_text->SetColours(kBaseColour, kSecondColour, second);
}

void QuickSendStrip::showToolTip()
{
    // Without a recipient ToolTipFor gives an empty text, which clears the tooltip of the previous
    // one.
    m_recipients->setToolTip(toQString(QuickSendRecipients::ToolTipFor(ChosenContact())));
}

void QuickSendStrip::OnBarClicked(QPoint local)
{
    // The logo's geometry is relative to the strip, so the point has to be in the strip's
    // coordinates too.
    if (m_logo->geometry().contains(local))
        openInformation();
}

void QuickSendStrip::OnAppBarStateChange(bool proposed, int edge)
{
    // Only the edge a drag ends at counts, not the ones it passes over.
    if (!proposed && (edge == AppBarEdge::kTop || edge == AppBarEdge::kBottom))
        m_host.StripEdgeChanged(edge);
}

std::string QuickSendStrip::InformationAddress() const
{
    return StringTable::filled(kInformationAddress, {m_host.ProgramAddress()});
}

void QuickSendStrip::openInformation()
{
    const std::string address = InformationAddress();
    // Assumes there is no address; an empty one skips the attempt to open it and is reported with
    // this code.
    unsigned error = kNoAddressError;
    if (!address.empty())
        error = QDesktopServices::openUrl(QUrl(toQString(address))) ? 0 : kOpenFailedError;
    if (error == 0)
        return;
    // Room enough for a 32-bit value, which takes at most eight hex digits and the closing null. A
    // failed opening is shown as "1f".
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", error);
    MessageBox::ask(StringTable::text(kCannotConnectText) + hex, kTitleAttenzione, MessageBox::Icon::Warning,
                    MessageBox::Buttons::Ok);
}

QMenu* QuickSendStrip::PrepareMenu()
{
    if (!m_menu) {
        m_menu = new QMenu(this);
        m_menu->setObjectName(QStringLiteral("stripMenu"));
    }
    // Clearing deletes the actions the menu owns, and their connections with them. Action pointers
    // from an earlier call are therefore no longer valid.
    m_menu->clear();
    const auto add = [this](int id, int textId) {
        QAction* action = m_menu->addAction(text(textId));
        action->setObjectName(QStringLiteral("m%1").arg(id));
        action->setData(id);
        // The id is captured by value, because the action fires long after this helper has
        // returned.
        connect(action, &QAction::triggered, this, [this, id] { m_host.Execute(id); });
        return action;
    };
    QAction* onTop = add(CommandId::kStripAlwaysOnTop, kAlwaysOnTopText);
    onTop->setCheckable(true);
    // The marks are read from m_state on each call. Choosing an entry does not change that state
    // here; it only sends the command to the host.
    onTop->setChecked(m_state.alwaysOnTop != 0);
    QAction* autoHide = add(CommandId::kStripAutoHide, kAutoHideText);
    autoHide->setCheckable(true);
    autoHide->setChecked(m_state.autoHide != 0);
    m_menu->addSeparator();
    add(CommandId::kCloseStrip, kCloseStripText);
    m_menu->addSeparator();
    if (m_host.MainWindowVisible())
        add(CommandId::kHideWindow, kHideWindowText);
    else
        add(CommandId::kShowWindow, kShowWindowText);
    add(CommandId::kCloseProgram, kCloseProgramText);
    return m_menu;
}

void QuickSendStrip::showMenuAt(const QPoint& globalPos)
{
    // popup() returns at once and the command arrives later through the action's signal, so the
    // menu has to live on as a member.
    PrepareMenu()->popup(globalPos);
}

void QuickSendStrip::contextMenuEvent(QContextMenuEvent* event)
{
    showMenuAt(event->globalPos());
    event->accept();
}

void QuickSendStrip::closeEvent(QCloseEvent* event)
{
    // The window does not close itself: the request is refused and passed on as the same command
    // the menu's close entry sends.
    event->ignore();
    m_host.Execute(CommandId::kCloseStrip);
}

void QuickSendStrip::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Reached when the focus is outside the text edit, which accepts its own Enter key and
        // emits sendRequested, so one press sends once.
        Send();
        event->accept();
        return;
    default:
        AppBarWindow::keyPressEvent(event);
    }
}

} // namespace quillon
