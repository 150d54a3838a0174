#pragma once

#include <QDialog>
#include <QPixmap>
#include <string>

namespace quillon {

class MarkupLabel;

// "Info...": the maker's and the program's logos, each a link to its web site, the program's name
// and the number of messages sent so far, scrolling slowly in a markup label; closed with OK.
class AboutBox : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 199;
    static constexpr int kOkButton = 1;
    static constexpr int kMakerLogoPicture = 256;
    static constexpr int kProgramLogoPicture = 201;

    // The addresses are Windows-1252 text; sentCount is the option "HowMany".
    AboutBox(const std::string& makerAddress, const std::string& programAddress, int sentCount,
             QWidget* parent = nullptr);

    // The label's markup (Windows-1252). The addresses are data: characters that could end the
    // attribute they stand in are written as %-escapes, which a browser reads the same way.
    static std::string markupText(const std::string& makerAddress, const std::string& programAddress,
                                  int sentCount);
    // The picture behind <img src='#N'>: the two logos; null for any other number.
    static QPixmap picture(int number);

    MarkupLabel* markupLabel() const { return m_label; }

private:
    MarkupLabel* m_label;
};

} // namespace quillon
