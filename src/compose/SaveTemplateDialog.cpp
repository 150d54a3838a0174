#include "compose/SaveTemplateDialog.h"

#include "common/MessageBox.h"
#include "widgets/PlainFrame.h"
#include "widgets/UiText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillon {

namespace {

constexpr int kNoNameText = 32941;

SaveTemplateDialog::Runner& runner()
{
    static SaveTemplateDialog::Runner r;
    return r;
}

QPushButton* makeButton(QWidget* parent, int id, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(ui::controlName(id));
    button->setAutoDefault(false);
    return button;
}

} // namespace

SaveTemplateDialog::SaveTemplateDialog(const MessageTemplate& initial, QWidget* parent)
    : QDialog(parent), m_initial(initial), m_name(new QLineEdit(this)), m_header(new QLineEdit(this)),
      m_text(new QPlainTextEdit(this)), m_signature(new QLineEdit(this))
{
    setObjectName(QStringLiteral("d%1").arg(kDialogId));
    setWindowTitle(QStringLiteral("Salva il modello"));

    auto* nameLabel = new QLabel(QStringLiteral("Dai un nome al modello"), this);
    nameLabel->setBuddy(m_name);
    ui::setControlId(m_name, kNameField);

    auto* contentLabel = new QLabel(QStringLiteral("Il modello che sta per essere salvato è"), this);
    ui::setControlId(contentLabel, kContentLabel);
    ui::setControlId(m_header, kHeaderField);
    ui::setControlId(m_text, kTextField);
    UsePlainFrame(m_text);
    ui::setControlId(m_signature, kSignatureField);
    m_header->setPlaceholderText(QStringLiteral("Intestazione"));
    m_text->setPlaceholderText(QStringLiteral("Testo"));
    m_signature->setPlaceholderText(QStringLiteral("Firma"));
    // A placeholder is gone once the field holds text: the names stay.
    m_header->setAccessibleName(m_header->placeholderText());
    m_text->setAccessibleName(m_text->placeholderText());
    m_signature->setAccessibleName(m_signature->placeholderText());
    m_header->setText(ui::toQt(initial.header));
    m_text->setPlainText(ui::toQt(initial.text));
    m_text->document()->setModified(false);
    m_signature->setText(ui::toQt(initial.signature));
    m_text->setTabChangesFocus(true);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setMinimumSize(360, 120);

    QPushButton* save = makeButton(this, kSaveButton, QStringLiteral("Salva il modello!"));
    save->setDefault(true);
    QPushButton* cancel = makeButton(this, kCancelButton, QStringLiteral("Annulla"));
    connect(save, &QPushButton::clicked, this, &SaveTemplateDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &SaveTemplateDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(nameLabel);
    layout->addWidget(m_name);
    layout->addSpacing(8);
    layout->addWidget(contentLabel);
    layout->addWidget(m_header);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_signature);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    setTabOrder(m_name, m_header);
    setTabOrder(m_header, m_text);
    setTabOrder(m_text, m_signature);
    setTabOrder(m_signature, save);
    setTabOrder(save, cancel);
    m_name->setFocus();
}

std::string SaveTemplateDialog::name() const
{
    return TemplateStore::CleanName(ui::fromQt(m_name->text()));
}

MessageTemplate SaveTemplateDialog::messageTemplate() const
{
    // Fields the user left alone give back exactly what they were given (carriage returns included).
    MessageTemplate tmpl = m_initial;
    if (m_header->isModified())
        tmpl.header = ui::fromQt(m_header->text());
    if (m_text->document()->isModified())
        tmpl.text = ui::fromQt(m_text->toPlainText());
    if (m_signature->isModified())
        tmpl.signature = ui::fromQt(m_signature->text());
    return tmpl;
}

void SaveTemplateDialog::accept()
{
    if (name().empty()) {
        MessageBox::ask(kNoNameText, kTitleAttenzione, MessageBox::Icon::None, MessageBox::Buttons::Ok);
        m_name->setFocus();
        return;
    }
    QDialog::accept();
}

SaveTemplateDialog::Runner SaveTemplateDialog::SetRunner(Runner r)
{
    Runner previous = std::move(runner());
    runner() = std::move(r);
    return previous;
}

std::optional<SaveTemplateDialog::Choice> SaveTemplateDialog::Ask(QWidget* parent,
                                                                  const MessageTemplate& initial)
{
    if (runner())
        return runner()(parent, initial);
    SaveTemplateDialog dialog(initial, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return Choice{dialog.name(), dialog.messageTemplate()};
}

} // namespace quillon
