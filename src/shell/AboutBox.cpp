#include "shell/AboutBox.h"

#include "common/ProgramVersion.h"
#include "shell/MarkupLabel.h"
#include "widgets/AppIcons.h"
#include "widgets/UiText.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillon {

namespace {

std::string attributeSafe(const std::string& address)
{
    std::string out;
    out.reserve(address.size());
    for (const char c : address) {
        switch (c) {
        case '\'':
            out += "%27";
            break;
        case '"':
            out += "%22";
            break;
        case '<':
            out += "%3C";
            break;
        case '>':
            out += "%3E";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

std::string AboutBox::markupText(const std::string& makerAddress, const std::string& programAddress,
                                 int sentCount)
{
    std::string text = "<font color='0,0,0' size='15'><br><a href='";
    text += attributeSafe(makerAddress);
    text += "' style='u'><img src='#" + std::to_string(kMakerLogoPicture) +
            "' border='0'></a><br>e<br><br><a href='";
    text += attributeSafe(programAddress);
    text += "' style='u'><img src='#" + std::to_string(kProgramLogoPicture) +
            "' border='0'></a><br><br>presentano<br><br><font color='0,0,0' size='20'> Marrowby Quillon ver ";
    text += ProgramVersion::Number();
    text += "</font><br><vspace size='20'>Hai gi\xE0 inviato<br><font color='0,0,255'>";
    text += std::to_string(sentCount);
    text += "</font><br> messaggi!</font>";
    return text;
}

QPixmap AboutBox::picture(int number)
{
    switch (number) {
    case kMakerLogoPicture:
        return AppIcons::makerLogo();
    case kProgramLogoPicture:
        return AppIcons::programLogo();
    default:
        return QPixmap();
    }
}

AboutBox::AboutBox(const std::string& makerAddress, const std::string& programAddress, int sentCount,
                   QWidget* parent)
    : QDialog(parent), m_label(new MarkupLabel(this))
{
    setObjectName(QStringLiteral("d%1").arg(kDialogId));
    setWindowTitle(QStringLiteral("Info..."));

    m_label->setObjectName(QStringLiteral("markupLabel"));
    m_label->setPictureLookup(&AboutBox::picture);
    m_label->setMarkup(ui::toQt(markupText(makerAddress, programAddress, sentCount)));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->setCenterButtons(true);
    ui::setControlId(buttons->button(QDialogButtonBox::Ok), kOkButton);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label, 1);
    layout->addWidget(buttons);
}

} // namespace quillon
