#include "shell/options/WebServiceSettingsWidget.h"

#include "delivery/web/WebServiceDescription.h"
#include "shell/options/RouteCredentialsWidget.h"
#include "widgets/UiText.h"

#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quillon {

namespace {

constexpr int kCommentText = 40692;
constexpr int kLinkText = 40693;
constexpr int kFileText = 40694;

QLabel* valueLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    // Selectable to copy, but no stop of the keyboard's way through the page.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

WebServiceSettingsWidget::WebServiceSettingsWidget(const WebServiceDescription& service,
                                                   std::string dataFolder, QWidget* parent)
    : RouteSettingsWidget(parent, false), m_address(valueLabel(ui::toQt(service.url), this))
{
    m_address->setObjectName(QStringLiteral("serviceAddress"));
    auto* form = new QFormLayout;
    if (!service.comment.empty())
        form->addRow(ui::text(kCommentText), valueLabel(ui::toQt(service.comment), this));
    if (!service.link.empty()) {
        auto* link = new QLabel(this);
        link->setObjectName(QStringLiteral("serviceLink"));
        // The address comes from a file: shown as text, never as markup of its own.
        link->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(ui::toQt(service.link).toHtmlEscaped()));
        link->setTextFormat(Qt::RichText);
        link->setOpenExternalLinks(true);
        link->setWordWrap(true);
        form->addRow(ui::text(kLinkText), link);
    }
    form->addRow(ui::text(kAddressText), m_address);
    auto* file = valueLabel(ui::toQt(service.file), this);
    file->setObjectName(QStringLiteral("serviceFile"));
    form->addRow(ui::text(kFileText), file);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(form);
    if (service.insecureHttp) {
        m_address->setStyleSheet(QStringLiteral("color: #c00000;"));
        m_warning = new QLabel(ui::text(kInsecureText), this);
        m_warning->setObjectName(QStringLiteral("insecureWarning"));
        m_warning->setWordWrap(true);
        m_warning->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
        layout->addWidget(m_warning);
    }
    if (service.needsLogin) {
        m_credentials =
            new RouteCredentialsWidget(service.name, std::move(dataFolder), this,
                                       service.keyOnly ? RouteCredentialsWidget::Kind::KeyOnly
                                                       : RouteCredentialsWidget::Kind::LoginAndPassword);
        layout->addWidget(m_credentials);
    }
    layout->addStretch();
}

bool WebServiceSettingsWidget::Apply()
{
    return !m_credentials || m_credentials->Apply();
}

} // namespace quillon
