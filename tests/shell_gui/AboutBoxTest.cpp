#include "shell/AboutBox.h"
#include "WidgetTest.h"
#include "shell/MarkupDocument.h"
#include "shell/MarkupLabel.h"
#include "shell/TrayIcon.h"
#include "widgets/AppIcons.h"
#include "widgets/UiText.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <cstdio>
#include <gtest/gtest.h>

namespace quillon {
namespace {

const std::string kMaker = "http://www.marrowby.example/";
const std::string kProgram = "https://www.marrowby.example/quillon/";

// Receives what QDesktopServices::openUrl hands over for a scheme, so no browser starts.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    UrlCatcher()
    {
        for (const char* scheme : {"http", "https", "javascript", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~UrlCatcher() override
    {
        for (const char* scheme : {"http", "https", "javascript", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }
};

MarkupDocument parseAbout(int sent)
{
    return MarkupDocument::parse(ui::toQt(AboutBox::markupText(kMaker, kProgram, sent)));
}

TEST(AboutBoxMarkup, TheTextIsTheFormatWithAddressesPicturesAndCount)
{
    const char* format =
        "<font color='0,0,0' size='15'><br><a href='%s' style='u'><img src='#%d' border='0'></a><br>e<br><br>"
        "<a href='%s' style='u'><img src='#%d' border='0'></a><br><br>presentano<br><br>"
        "<font color='0,0,0' size='20'> Marrowby Quillon ver 1.6.2</font><br><vspace size='20'>"
        "Hai gi\xE0 inviato<br><font color='0,0,255'>%d</font><br> messaggi!</font>";
    char expected[1024];
    std::snprintf(expected, sizeof expected, format, kMaker.c_str(), 256, kProgram.c_str(), 201, 1234);
    EXPECT_EQ(AboutBox::markupText(kMaker, kProgram, 1234), std::string(expected));
}

TEST(AboutBoxMarkup, TheAboutTextHasBothLogosAsLinksAndTheCount)
{
    const MarkupDocument doc = parseAbout(1234);

    EXPECT_EQ(doc.pictures(), (std::vector<int>{AboutBox::kMakerLogoPicture, AboutBox::kProgramLogoPicture}));
    EXPECT_EQ(doc.links(), (QStringList{QString::fromStdString(kMaker), QString::fromStdString(kProgram)}));
    EXPECT_EQ(doc.plainText().toStdString(),
              "\n\ne\n\n\n\npresentano\n\nMarrowby Quillon ver 1.6.2\nHai già inviato\n1234\nmessaggi!");

    bool sawCount = false;
    int vspace = 0;
    for (const MarkupDocument::Item& item : doc.items()) {
        if (item.kind == MarkupDocument::Kind::Picture) {
            EXPECT_TRUE(item.style.underline);
            EXPECT_FALSE(item.style.link.isEmpty());
        }
        if (item.kind == MarkupDocument::Kind::VerticalSpace)
            vspace = item.space;
        if (item.kind == MarkupDocument::Kind::Text && item.text == u"1234") {
            sawCount = true;
            EXPECT_EQ(item.style.color, QColor(0, 0, 255));
            EXPECT_EQ(item.style.size, 15); // the inner font names a colour only
            EXPECT_TRUE(item.style.link.isEmpty());
        }
        if (item.kind == MarkupDocument::Kind::Text && item.text.contains(u"Quillon ver")) {
            EXPECT_EQ(item.style.size, 20);
        }
        if (item.kind == MarkupDocument::Kind::Text && item.text.contains(u"messaggi")) {
            EXPECT_EQ(item.style.color, QColor(0, 0, 0)); // back to the outer font
        }
    }
    EXPECT_TRUE(sawCount);
    EXPECT_EQ(vspace, 20);
}

TEST(AboutBoxMarkup, AddressesAreDataNotMarkup)
{
    // A quote in an address must not end the attribute and let the rest become tags.
    const std::string hostile = "http://x.example/'><img src='#999'><a href='javascript:alert(1)";
    const MarkupDocument doc = MarkupDocument::parse(ui::toQt(AboutBox::markupText(hostile, kProgram, 7)));
    EXPECT_EQ(doc.pictures(), (std::vector<int>{AboutBox::kMakerLogoPicture, AboutBox::kProgramLogoPicture}));
    ASSERT_EQ(doc.links().size(), 2);
    EXPECT_EQ(doc.links()[0].toStdString(),
              "http://x.example/%27%3E%3Cimg src=%27#999%27%3E%3Ca href=%27javascript:alert(1)");
}

TEST(MarkupParser, UnknownTagsAreDroppedTheirTextKept)
{
    struct Case
    {
        const char* markup;
        const char* text;
    };
    const Case cases[] = {
        {"<b>bold</b> <script>x()</script>!", "bold x()!"},
        {"a<!-- note -->b", "ab"},
        {"one   two\n\tthree", "one two three"},
        {"x < y &amp; y &gt; z &bogus; &#65;", "x < y & y > z &bogus; A"},
        {"<font size='abc' color='nonsense'>same</font>", "same"},
        {"unfinished <font color='1,2,3'", "unfinished <font color='1,2,3'"},
        {"<img src='picture.png'><img src='http://x/y.png'>no pictures", "no pictures"},
        {"</font></a></font>stray closers", "stray closers"},
        {"<BR>upper<Br/>case", "\nupper\ncase"},
    };
    for (const Case& c : cases) {
        const MarkupDocument doc = MarkupDocument::parse(QString::fromUtf8(c.markup));
        EXPECT_EQ(doc.plainText(), QString::fromUtf8(c.text)) << c.markup;
        EXPECT_TRUE(doc.pictures().empty()) << c.markup;
        for (const MarkupDocument::Item& item : doc.items())
            EXPECT_EQ(item.style.color, QColor(Qt::black)) << c.markup;
    }
}

TEST(MarkupParser, FontsNestAndLinksEndWithTheirElement)
{
    const MarkupDocument doc = MarkupDocument::parse(
        QStringLiteral("<font color='300,-5,16' size='30'>a<a href='http://h.example/'>b</a>c<font "
                       "size='9999'>d</font>e</font>f"));
    std::vector<MarkupDocument::Style> styles;
    for (const MarkupDocument::Item& item : doc.items())
        styles.push_back(item.style);
    ASSERT_EQ(styles.size(), 6u);
    EXPECT_EQ(styles[0].color, QColor(255, 0, 16)); // clamped to 0..255
    EXPECT_EQ(styles[0].size, 30);
    EXPECT_EQ(styles[1].link, QStringLiteral("http://h.example/"));
    EXPECT_FALSE(styles[1].underline); // no style='u'
    EXPECT_TRUE(styles[2].link.isEmpty());
    EXPECT_EQ(styles[3].size, MarkupDocument::kMaxSize);
    EXPECT_EQ(styles[4].size, 30);
    EXPECT_EQ(styles[5].size, MarkupDocument::kDefaultSize);
    EXPECT_EQ(styles[5].color, QColor(Qt::black));
}

TEST(MarkupLabelLinks, OnlyWebAddressesOpen)
{
    const std::pair<const char*, bool> cases[] = {
        {"http://www.marrowby.example/", true},
        {"HTTPS://www.marrowby.example/x?y=1", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"www.marrowby.example", false},
        {"http://", false},
        {"", false},
    };
    for (const auto& [target, openable] : cases)
        EXPECT_EQ(MarkupLabel::isOpenableLink(QString::fromLatin1(target)), openable) << target;
}

class MarkupLabelTest : public ::testing::Test
{
protected:
    QPixmap square(int number)
    {
        if (number != 5)
            return QPixmap();
        QPixmap p(40, 30);
        p.fill(Qt::darkGreen);
        return p;
    }

    void open(const QString& markup)
    {
        label.setPictureLookup([this](int n) { return square(n); });
        label.setScrollPaused(true);
        label.resize(300, 200);
        label.setMarkup(markup);
        label.show();
        ASSERT_TRUE(test::waitUntil([&] { return label.isVisible(); }));
    }

    QString clickLink(const QString& target)
    {
        for (const MarkupLabel::LinkArea& area : label.linkAreas())
            if (area.target == target) {
                QTest::mouseClick(&label, Qt::LeftButton, {}, area.rect.center());
                return target;
            }
        return QString();
    }

    UrlCatcher catcher;
    MarkupLabel label;
};

TEST_F(MarkupLabelTest, AClickOpensAWebLinkButNeverAScriptOrFileLink)
{
    open(QStringLiteral("<a href='http://ok.example/'><img src='#5'></a><br>"
                        "<a href='javascript:alert(1)' style='u'>script</a><br>"
                        "<a href='file:///etc/passwd'>file</a>"));
    QSignalSpy clicked(&label, &MarkupLabel::linkClicked);

    ASSERT_EQ(clickLink(QStringLiteral("javascript:alert(1)")), QStringLiteral("javascript:alert(1)"));
    ASSERT_EQ(clickLink(QStringLiteral("file:///etc/passwd")), QStringLiteral("file:///etc/passwd"));
    EXPECT_EQ(clicked.count(), 2);
    EXPECT_TRUE(catcher.opened.isEmpty());

    ASSERT_FALSE(clickLink(QStringLiteral("http://ok.example/")).isEmpty());
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened[0], QUrl(QStringLiteral("http://ok.example/")));
}

TEST_F(MarkupLabelTest, APressAndReleaseOffTheLinkOpensNothing)
{
    open(QStringLiteral("<a href='http://ok.example/'><img src='#5'></a><br>plain text"));
    const auto areas = label.linkAreas();
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0].rect.size(), QSize(40, 30));
    QTest::mousePress(&label, Qt::LeftButton, {}, areas[0].rect.center());
    QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(2, label.height() - 3));
    QTest::mouseClick(&label, Qt::RightButton, {}, areas[0].rect.center());
    EXPECT_TRUE(catcher.opened.isEmpty());
}

TEST_F(MarkupLabelTest, ScrollsUpInALoopAndStaysStillWhilePaused)
{
    const QString markup = QStringLiteral("<font size='15'>line one<br>line two<br>line three</font>");
    open(markup);
    const int before = label.scrollOffset();
    // A running twin beside it shows the scroll ticks came meanwhile.
    MarkupLabel twin;
    twin.resize(label.size());
    twin.setMarkup(markup);
    twin.show();
    const int twinBefore = twin.scrollOffset();
    ASSERT_TRUE(test::waitUntil([&] { return twin.scrollOffset() >= twinBefore + 3; }));
    EXPECT_EQ(label.scrollOffset(), before);

    label.setScrollPaused(false);
    ASSERT_TRUE(test::waitUntil([&] { return label.scrollOffset() >= before + 3; }));

    // Past the end, the text comes in again from below the visible area.
    label.setScrollOffset(label.contentHeight());
    ASSERT_TRUE(test::waitUntil([&] { return label.scrollOffset() < 0; }));
    EXPECT_GE(label.scrollOffset(), -label.contentsRect().height());
}

TEST_F(MarkupLabelTest, LongTextWrapsAndLinesAreCentred)
{
    open(QStringLiteral("<font size='15'>") + QStringLiteral("word ").repeated(40) +
         QStringLiteral("</font><br><a href='http://c.example/'><img src='#5'></a>"));
    ASSERT_EQ(label.linkAreas().size(), 1u);
    const QRect picture = label.linkAreas()[0].rect;
    EXPECT_NEAR(picture.center().x(), label.contentsRect().center().x(), 2);
    // Forty words do not fit in one line of 300 pixels: the picture sits below several lines.
    EXPECT_GT(picture.top(), 3 * 15);
    EXPECT_LE(label.sizeHint().width(), 400);
}

TEST(AboutBox, ShowsBothLogosAsLinksAndClosesWithOk)
{
    UrlCatcher catcher;
    AboutBox box(kMaker, kProgram, 1234);
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Info..."));
    MarkupLabel* label = box.findChild<MarkupLabel*>(QStringLiteral("markupLabel"));
    ASSERT_NE(label, nullptr);
    label->setScrollPaused(true);
    box.show();
    ASSERT_TRUE(test::waitUntil([&] { return box.isVisible(); }));

    const auto areas = label->linkAreas();
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[0].rect.size(), AppIcons::makerLogo().deviceIndependentSize().toSize());
    EXPECT_EQ(areas[1].rect.size(), AppIcons::programLogo().deviceIndependentSize().toSize());
    EXPECT_TRUE(label->contentsRect().contains(areas[0].rect));
    EXPECT_TRUE(label->contentsRect().contains(areas[1].rect));
    EXPECT_TRUE(label->document().plainText().contains(QStringLiteral("\n1234\n")));

    test::saveScreenshot(&box, QStringLiteral("about_box"));
    // Later in the loop: the count of messages sent.
    label->setScrollOffset(label->contentHeight() - label->contentsRect().height() + 10);
    test::saveScreenshot(&box, QStringLiteral("about_box_scrolled"));
    label->setScrollOffset(0);

    QTest::mouseClick(label, Qt::LeftButton, {}, areas[1].rect.center());
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened[0], QUrl(QString::fromStdString(kProgram)));

    QPushButton* ok = box.findChild<QPushButton*>(ui::controlName(AboutBox::kOkButton));
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(box.result(), QDialog::Accepted);
    EXPECT_FALSE(box.isVisible());
}

TEST(AppIcons, EveryPictureLoadsAndTheTrayStatesDiffer)
{
    EXPECT_FALSE(AppIcons::windowIcon().isNull());
    EXPECT_FALSE(AppIcons::windowIcon().pixmap(16, 16).isNull());
    EXPECT_EQ(AppIcons::defaultProfilePicture().deviceIndependentSize().toSize(), QSize(48, 48));
    EXPECT_EQ(AppIcons::makerLogo().deviceIndependentSize().toSize(), QSize(200, 60));
    EXPECT_EQ(AppIcons::programLogo().deviceIndependentSize().toSize(), QSize(200, 60));

    const TrayState states[] = {TrayState::Idle, TrayState::Sending, TrayState::Failed};
    QImage images[3];
    for (int i = 0; i < 3; ++i) {
        const QIcon icon = TrayIcon::IconFor(states[i]);
        ASSERT_FALSE(icon.isNull());
        images[i] = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(images[i].size(), QSize(16, 16));
    }
    // Not only different bytes: at 16 pixels a good part of the picture must tell them apart.
    for (int a = 0; a < 3; ++a)
        for (int b = a + 1; b < 3; ++b) {
            int differing = 0;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    if (qAbs(qRed(images[a].pixel(x, y)) - qRed(images[b].pixel(x, y))) +
                            qAbs(qGreen(images[a].pixel(x, y)) - qGreen(images[b].pixel(x, y))) +
                            qAbs(qBlue(images[a].pixel(x, y)) - qBlue(images[b].pixel(x, y))) >
                        120)
                        ++differing;
            EXPECT_GT(differing, 30) << a << " vs " << b;
        }
}

TEST(AppIcons, Screenshot)
{
    // Every picture on one sheet; the tray icons at the sizes a tray uses, on light and dark panels.
    QImage image(480, 290, QImage::Format_ARGB32);
    image.fill(QColor(0xf4, 0xf4, 0xf4));
    {
        QPainter p(&image);
        int x = 10;
        for (int side : {16, 22, 32, 48, 64}) {
            p.drawPixmap(x, 10 + (64 - side), AppIcons::windowIcon().pixmap(side, side));
            x += side + 10;
        }
        p.drawPixmap(x + 20, 26, AppIcons::defaultProfilePicture());
        x = 10;
        for (TrayState s : {TrayState::Idle, TrayState::Sending, TrayState::Failed}) {
            for (int side : {16, 22, 32}) {
                p.drawPixmap(x, 90 + (32 - side), TrayIcon::IconFor(s).pixmap(side, side));
                x += side + 6;
            }
            x += 12;
        }
        p.fillRect(QRect(x, 84, 110, 44), QColor(0x30, 0x30, 0x30));
        x += 8;
        for (TrayState s : {TrayState::Idle, TrayState::Sending, TrayState::Failed}) {
            p.drawPixmap(x, 95, TrayIcon::IconFor(s).pixmap(22, 22));
            x += 34;
        }
        p.drawPixmap(10, 150, AppIcons::makerLogo());
        p.drawPixmap(250, 150, AppIcons::programLogo());
        // The 16-pixel pictures enlarged three times, pixel by pixel, as a tray shows them.
        x = 10;
        const QIcon small[] = {AppIcons::windowIcon(), TrayIcon::IconFor(TrayState::Idle),
                               TrayIcon::IconFor(TrayState::Sending), TrayIcon::IconFor(TrayState::Failed)};
        for (const QIcon& icon : small) {
            const QImage pixels = icon.pixmap(16, 16).toImage();
            p.drawImage(QRect(x, 228, 48, 48),
                        pixels.scaled(48, 48, Qt::IgnoreAspectRatio, Qt::FastTransformation));
            x += 60;
        }
    }
    QLabel sheet;
    sheet.setPixmap(QPixmap::fromImage(image));
    sheet.adjustSize();
    sheet.show();
    ASSERT_TRUE(test::waitUntil([&] { return sheet.isVisible(); }));
    test::saveScreenshot(&sheet, QStringLiteral("icons"));
}

} // namespace
} // namespace quillon

#include "AboutBoxTest.moc"
