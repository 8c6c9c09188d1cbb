/*
 * Checks the tool-control image buttons through real Qt events and offscreen renders. Each test
 * builds a button, drives it with synthetic enter, leave, mouse and key events, then compares
 * rendered pixels against the same named picture from the image store at the button's size. It
 * also reads the label colour's alpha in tenths. The Primary fixture and the shotOf, pixelOf and
 * pictureAt helpers are shared by most tests. Most pixel checks sample only kSample, a point in
 * the picture clear of the label.
 */
#include "ToolCon/TCImageButton.h"
#include "ToolCon/TextIconImageBtton.h"
#include "ToolCon/TextImageButton.h"
#include "platform/ImageStore.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A parent that counts the presses that reach it.
class PressCounter : public QWidget
{
public:
    // Raised only by the override below; a test that expects 0 shows that a click on a disabled
    // button never reached the parent.
    int presses = 0;

protected:
    // Counts every press that arrives, whatever its button or position.
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// The widget alone, over nothing, so that what it leaves undrawn stays transparent.
QImage shotOf(QWidget& w)
{
    // The widget is rendered into premultiplied ARGB and then converted to plain ARGB32, so its
    // pixels compare directly with pictureAt's ARGB32 image.
    QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // An empty QRegion renders the whole widget; DrawChildren without DrawWindowBackground paints
    // only the picture, label and icon, never a widget background.
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Renders again on every call, so the pixel reflects the look left by the last event sent.
QRgb pixelOf(QWidget& w, QPoint at)
{
    return shotOf(w).pixel(at);
}

// The picture is scaled to the button's size, so the same point in both images shows the same part
// of it.
QRgb pictureAt(const QString& name, QSize size, QPoint at)
{
    return platform::imageNamed(name, size).toImage().convertToFormat(QImage::Format_ARGB32).pixel(at);
}

void enter(QWidget& w)
{
    // The local and window positions are both (5, 5), inside any button used here; the global
    // position is mapped from the widget.
    QEnterEvent e(QPointF(5, 5), QPointF(5, 5), w.mapToGlobal(QPointF(5, 5)));
    // sendEvent is synchronous, so the hover look is set before the next assertion runs.
    QApplication::sendEvent(&w, &e);
}

void leave(QWidget& w)
{
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(&w, &e);
}

// Gives alpha in tenths, rounded: an alphaF of 0.3 gives 3, and 0.698 gives lround(6.98) = 7.
int alphaOf(const QColor& c)
{
    return int(std::lround(c.alphaF() * 10));
}

struct Primary
{
    // Declared before button and owning it as its Qt parent, so the button is deleted with the
    // fixture.
    PressCounter parent;
    TextImageButton* button;
    // fromInterfaceFile picks the parent-only constructor, which the tests show starts disabled,
    // over the rectangle one, which starts enabled.
    explicit Primary(bool fromInterfaceFile, const QString& normal = QStringLiteral("btn_pril_normal"))
    {
        parent.resize(300, 100);
        button = fromInterfaceFile ? new TextImageButton(&parent) : new TextImageButton(QRect(10, 10, 110, 32), &parent);
        // Set in both branches so the two kinds of button have the same 110x32 frame.
        button->setGeometry(10, 10, 110, 32);
        button->setImageFromFileNormalName(normal, "btn_pril_press", "btn_pril_hover", "btn_pril_disable");
        button->setTextWithName("OK", 14);
        parent.show();
    }
};

// x = 55 is the middle of the 110-wide picture; y = 4 lies in its top rows.
const QPoint kSample(55, 4);  // inside the picture, above the label

}  // namespace

TEST(TextImageButton, FromInterfaceFileStartsDisabledAndSwallowsClicks)
{
    Primary p(true);
    QSignalSpy clicked(p.button, &QAbstractButton::clicked);
    EXPECT_EQ(pixelOf(*p.button, kSample), pictureAt("btn_pril_disable", {110, 32}, kSample));
    EXPECT_EQ(alphaOf(p.button->labelColor()), 3);
    // (20, 16) lies inside the 110x32 button, away from the kSample column.
    QTest::mouseClick(p.button, Qt::LeftButton, {}, QPoint(20, 16));
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(p.parent.presses, 0);

    // This is the button's own flag, separate from the QWidget::setEnabled used in a later test.
    p.button->setButtonEnabled(true);
    EXPECT_EQ(pixelOf(*p.button, kSample), pictureAt("btn_pril_normal", {110, 32}, kSample));
    QTest::mouseClick(p.button, Qt::LeftButton, {}, QPoint(20, 16));
    EXPECT_EQ(clicked.count(), 1);
}

TEST(TextImageButton, MadeInCodeStartsEnabled)
{
    Primary p(false);
    EXPECT_TRUE(p.button->buttonEnabled());
    EXPECT_EQ(p.button->look(), FourStateImageButton::Look::Normal);
}

TEST(TextImageButton, EachStateShowsItsPictureAndLabelColour)
{
    Primary p(false);
    EXPECT_EQ(alphaOf(p.button->labelColor()), 10);  // the primary family is bright at rest

    // A hover comes only from the synthetic enter event; the test never moves the real pointer.
    enter(*p.button);
    EXPECT_EQ(pixelOf(*p.button, kSample), pictureAt("btn_pril_hover", {110, 32}, kSample));
    EXPECT_EQ(alphaOf(p.button->labelColor()), 10);

    // A press with no release yet: the pressed picture shows and the label drops to alpha 0.4.
    QTest::mousePress(p.button, Qt::LeftButton, {}, QPoint(20, 16));
    EXPECT_EQ(pixelOf(*p.button, kSample), pictureAt("btn_pril_press", {110, 32}, kSample));
    EXPECT_EQ(alphaOf(p.button->labelColor()), 4);
    QTest::mouseRelease(p.button, Qt::LeftButton, {}, QPoint(20, 16));
    // Released with the pointer still inside: hover again.
    EXPECT_EQ(pixelOf(*p.button, kSample), pictureAt("btn_pril_hover", {110, 32}, kSample));
    EXPECT_EQ(alphaOf(p.button->labelColor()), 10);

    // With no press pending, leaving returns the button to its normal picture.
    leave(*p.button);
    EXPECT_EQ(pixelOf(*p.button, kSample), pictureAt("btn_pril_normal", {110, 32}, kSample));

    // The control's own disabled state wins even with the flag set, and fires nothing.
    QSignalSpy clicked(p.button, &QAbstractButton::clicked);
    // QWidget's own enabled state. The button's flag stays set here, yet the disabled picture and
    // alpha 0.3 show.
    p.button->setEnabled(false);
    EXPECT_EQ(pixelOf(*p.button, kSample), pictureAt("btn_pril_disable", {110, 32}, kSample));
    EXPECT_EQ(alphaOf(p.button->labelColor()), 3);
    QTest::mouseClick(p.button, Qt::LeftButton, {}, QPoint(20, 16));
    EXPECT_EQ(clicked.count(), 0);
}

TEST(TextImageButton, FamilyColourFollowsTheNormalPicture)
{
    // This button has no parent and is never shown. A render comes before each labelColor read in
    // this test.
    TextImageButton secondary(QRect(0, 0, 110, 32), nullptr);
    secondary.setImageFromFileNormalName("btn_secl_normal", "btn_secl_press", "btn_secl_hover", "btn_secl_disable");
    secondary.setTextWithName("Cancel", 14);
    shotOf(secondary);
    EXPECT_EQ(alphaOf(secondary.labelColor()), 7);
    enter(secondary);
    shotOf(secondary);
    EXPECT_EQ(alphaOf(secondary.labelColor()), 10);

    TextImageButton main(QRect(0, 0, 180, 44), nullptr);
    // Hover and press share one picture; the label is at full alpha at rest.
    main.setImageFromFileNormalName("btn_main", "btn_main_press", "btn_main_press", "btn_main_disable");
    main.setTextWithName("Wipe Now", 16);
    shotOf(main);
    EXPECT_EQ(alphaOf(main.labelColor()), 10);
}

TEST(TextImageButton, PressDragOutAndReleaseKeepsPressedUntilReleaseAndFiresNothing)
{
    Primary p(false);
    QSignalSpy clicked(p.button, &QAbstractButton::clicked);
    enter(*p.button);
    QTest::mousePress(p.button, Qt::LeftButton, {}, QPoint(20, 16));
    // (200, 80) is in button coordinates, well outside the 110x32 frame.
    QTest::mouseMove(p.button, QPoint(200, 80));
    // Tracking stays on while the button is held, even with the pointer outside.
    EXPECT_TRUE(p.button->tracking());
    EXPECT_EQ(pixelOf(*p.button, kSample), pictureAt("btn_pril_press", {110, 32}, kSample));
    // The release happens outside the button: no click fires, tracking ends, and the normal
    // picture returns without any leave event.
    QTest::mouseRelease(p.button, Qt::LeftButton, {}, QPoint(200, 80));
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_FALSE(p.button->tracking());
    EXPECT_EQ(pixelOf(*p.button, kSample), pictureAt("btn_pril_normal", {110, 32}, kSample));
}

TEST(TextImageButton, SecondLabelKeepsFirstFontAndFrame)
{
    TextImageButton b(QRect(0, 0, 110, 40), nullptr);
    b.setImageFromFileNormalName("btn_s_normal", "btn_s_normal", "btn_s_hover", "btn_s_disable");
    b.setTextWithName("Refresh", 15.9f);
    const QFont first = b.label()->font();
    // Worked: a label 17 high in a 40-high button gives y = (40 - 17) / 2 - 1 = 11 - 1 = 10,
    // across the full width of 110.
    EXPECT_EQ(b.label()->geometry(), QRect(0, (40 - 17) / 2 - 1, 110, 17));
    // A second call with a different size keeps the first font and frame, changes only the text,
    // and creates no new QLabel.
    b.setTextWithName("Again", 16);
    EXPECT_EQ(b.label()->font(), first);
    EXPECT_EQ(b.label()->height(), 17);
    EXPECT_EQ(b.label()->text(), "Again");
    EXPECT_EQ(b.findChildren<QLabel*>().size(), 1);

    TextImageButton big(QRect(0, 0, 180, 44), nullptr);
    big.setImageFromFileNormalName("btn_s_normal", "", "", "");
    big.setTextWithName("Erase Now", 16);
    // A 16 pt label is 18 high, one more than the 15.9 and 16 pt label above, which kept its first
    // font.
    EXPECT_EQ(big.label()->height(), 18);
    // 16 pt labels are regular weight; others light.
    EXPECT_GT(big.label()->font().weight(), b.label()->font().weight());
}

TEST(TextIconImageBtton, LabelChangesKeepOneIconAndDisabledLabelIsWhite)
{
    TextIconImageBtton b(nullptr);
    b.setGeometry(0, 0, 110, 22);
    b.setImageFromFileNormalName("btn_b_normal", "btn_b_hover", "btn_b_hover", "btn_b_normal");
    b.setTextWithName("Add More", 12);
    b.setTextWithName("Add More Files", 12);
    // Two label calls still leave exactly two QLabel children.
    EXPECT_EQ(b.findChildren<QLabel*>().size(), 2);  // the label and one icon
    // The icon and the label share one middle line, the button's.
    b.show();
    for (int height : {22, 32}) {
        b.resize(110, height);
        // Worked for height 22: the icon's y is 5 and spans rows 5..16, the label's y is 3 and
        // spans rows 3..18, and both centres are at 10. For height 32 both centres are at 15.
        EXPECT_EQ(b.iconView()->geometry(), QRect(10, (height - 12) / 2, 10, 12));
        // The label starts at x = 15, inside the icon's 10..19 columns, and its width of 95 ends
        // at the button's right edge, 110.
        EXPECT_EQ(b.label()->geometry(), QRect(15, (height - 16) / 2, 95, 16));
        EXPECT_EQ(b.iconView()->geometry().center().y(), b.label()->geometry().center().y());
    }
    // The button is never enabled here; the render comes before the colour is read.
    shotOf(b);
    EXPECT_EQ(alphaOf(b.labelColor()), 10);  // disabled: white, not dimmed
}

namespace {
struct DelegateSpy : TCImageButtonDelegate
{
    int calls = 0;
    void moushDownInButton(QMouseEvent*) override { ++calls; }
};
}  // namespace

TEST(TCImageButton, DrawsTheIconAtItsOwnSizeAndTellsTheDelegate)
{
    QWidget parent;
    parent.resize(100, 100);
    TCImageButton b(QRect(0, 0, 40, 30), &parent);
    b.setImageFromFileNormalName("sortby", "sortby_press", "sortby_hover", "sortby");
    // The picture keeps its own 20x20 size at the origin inside the 40x30 button.
    EXPECT_EQ(b.pictureRect(), QRectF(0, 0, 20, 20));
    DelegateSpy spy;
    b.setDelegate(&spy);
    parent.show();
    const QImage shot = shotOf(b);
    const QImage icon = platform::imageNamed("sortby").toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(shot.pixel(5, 6), icon.pixel(5, 6));
    // (30, 25) lies outside the 20x20 icon, so alpha 0 shows the icon was not stretched to the
    // button.
    EXPECT_EQ(qAlpha(shot.pixel(30, 25)), 0);  // nothing stretched beyond the icon
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(spy.calls, 1);
}

TEST(TCImageButton, MissingPictureDrawsNothing)
{
    TCImageButton b(QRect(0, 0, 20, 20), nullptr);
    // The pressed picture's name resolves to nothing, so a press shows the empty top-left 16x16
    // that the loop checks.
    b.setImageFromFileNormalName("ic_close", "no_such_picture", "ic_close_hover", "ic_close");
    QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(8, 8));
    const QImage shot = shotOf(b);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(qAlpha(shot.pixel(x, y)), 0);
    QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(8, 8));
}

TEST(TextImageButton, TitleDrawsInItsLabelColourNotTheButtonTextColour)
{
    Primary p(false);
    // A run of wide letters fills the band that the loop scans.
    p.button->setTextWithName("OOOOOOOO", 14);
    const QImage image = p.button->grab().toImage();
    // The brightest pixel in the title's band must be near white: a title drawn
    // in the button-text role would come out black on the blue picture.
    int brightest = 0;
    // The band covers x from 20 to 89 and y from 10 to 23, inside the 110x32 button.
    for (int x = 20; x < 90; ++x)
        for (int y = 10; y < 24; ++y)
            brightest = std::max(brightest, qGray(image.pixel(x, y)));
    EXPECT_GT(brightest, 200);
}

namespace {

// The strongest label alpha measured over the label's area: for each pixel,
// how far the drawn colour went from the picture towards white. Fully covered
// glyph pixels give the label colour's alpha.
double measuredLabelAlpha(TextImageButton& b, const QString& picture)
{
    // The same grey lies under both images, so any transparent area reads red 40 in each.
    const QColor desk(40, 40, 40);
    QImage shot(b.size(), QImage::Format_ARGB32);
    shot.fill(desk);
    b.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    QImage bg(b.size(), QImage::Format_ARGB32);
    bg.fill(desk);
    {
        QPainter p(&bg);
        p.drawPixmap(0, 0, platform::imageNamed(picture, b.size()));
    }
    // Intersecting with the button's rect keeps the scan inside the rendered image.
    const QRect area = b.label()->geometry() & b.rect();
    double best = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // The red channel serves as brightness. Pixels whose background is above 200 are
            // skipped, because so little headroom towards white makes the ratio unreliable.
            const int under = qRed(bg.pixel(x, y));
            if (under > 200)
                continue;
            // Worked: a background of 40 under a shot of 190 gives (190 - 40) / 215 = 0.698, about
            // 0.7.
            best = std::max(best, double(qRed(shot.pixel(x, y)) - under) / (255 - under));
        }
    }
    return best;
}

}  // namespace

TEST(TextImageButton, LabelAlphaPerStateOnScreenEvenUnderADialogsLabelStyle)
{
    // Dialogs colour their own labels with a style sheet; the button's label
    // must keep its state colour all the same.
    QWidget dialog;
    // This sheet would turn every QLabel under the dialog near white, the button's own label
    // included, unless the button overrides it.
    dialog.setStyleSheet("QLabel { color: rgb(237,239,240); background: transparent; }");
    dialog.resize(300, 100);
    auto* cancel = new TextImageButton(QRect(10, 10, 110, 34), &dialog);
    cancel->setImageFromFileNormalName("btn_secl_normal", "btn_secl_press", "btn_secl_hover", "btn_secl_disable");
    cancel->setTextWithName("Cancel", 14);
    auto* erase = new TextImageButton(QRect(10, 50, 180, 44), &dialog);
    erase->setImageFromFileNormalName("btn_main", "btn_main_press", "btn_main_press", "btn_main_disable");
    erase->setTextWithName("Erase Now", 16);
    dialog.show();

    EXPECT_NEAR(measuredLabelAlpha(*cancel, "btn_secl_normal"), 0.7, 0.1);
    enter(*cancel);
    EXPECT_NEAR(measuredLabelAlpha(*cancel, "btn_secl_hover"), 1.0, 0.1);
    QTest::mousePress(cancel, Qt::LeftButton, {}, QPoint(20, 16));
    EXPECT_NEAR(measuredLabelAlpha(*cancel, "btn_secl_press"), 0.4, 0.1);
    QTest::mouseRelease(cancel, Qt::LeftButton, {}, QPoint(20, 16));

    // The button's own flag is used here, not QWidget::setEnabled.
    erase->setButtonEnabled(false);
    EXPECT_NEAR(measuredLabelAlpha(*erase, "btn_main_disable"), 0.3, 0.1);
    erase->setButtonEnabled(true);
    EXPECT_NEAR(measuredLabelAlpha(*erase, "btn_main"), 1.0, 0.1);
}

TEST(TextImageButton, SpacePressesTheFocusedButtonAndTabStopsOnlyAtLiveOnes)
{
    QWidget window;
    window.resize(300, 100);
    // No pictures are set; the button is disabled only by how it was constructed.
    auto* off = new TextImageButton(&window);  // from an interface file: off until enabled
    off->setGeometry(10, 10, 110, 32);
    auto* on = new TextImageButton(QRect(130, 10, 110, 32), &window);
    on->setImageFromFileNormalName("btn_pril_normal", "btn_pril_press", "btn_pril_hover", "btn_pril_disable");
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // A disabled button takes no focus; a live one takes it by Tab only.
    EXPECT_EQ(off->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(on->focusPolicy(), Qt::TabFocus);

    QSignalSpy clicked(on, &QAbstractButton::clicked);
    on->clearFocus();
    // Tab skips off because of its NoFocus policy and lands on on.
    QTest::keyClick(&window, Qt::Key_Tab);
    ASSERT_TRUE(on->hasFocus());
    EXPECT_TRUE(on->showsFocusRing());
    // A Space press shows the pressed look; only the release fires clicked.
    QTest::keyPress(on, Qt::Key_Space);
    EXPECT_EQ(on->look(), FourStateImageButton::Look::Pressed);
    QTest::keyRelease(on, Qt::Key_Space);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(on->look(), FourStateImageButton::Look::Normal);

    // Other keys are the window's business.
    QTest::keyClick(on, Qt::Key_Return);
    EXPECT_EQ(clicked.count(), 1);

    // Turning the flag off also takes focus away, so a later Space does nothing.
    on->setButtonEnabled(false);
    EXPECT_FALSE(on->hasFocus());
    QTest::keyClick(on, Qt::Key_Space);
    EXPECT_EQ(clicked.count(), 1);

    // A click's focus shows no ring.
    on->setButtonEnabled(true);
    on->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(on->showsFocusRing());

    // Focus the program moves wears the ring while the user works by keys,
    // and not after a click.
    on->clearFocus();
    // A Shift press marks keyboard use, so programmatic focus then shows the ring; the mouse click
    // further down clears that mark.
    QTest::keyClick(&window, Qt::Key_Shift);
    on->setFocus(Qt::OtherFocusReason);
    EXPECT_TRUE(on->showsFocusRing());
    on->clearFocus();
    // (280, 90) is in the window but outside both buttons, which span x 10..239 and y 10..41.
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(280, 90));
    on->setFocus(Qt::OtherFocusReason);
    EXPECT_FALSE(on->showsFocusRing());
}

TEST(TCImageButton, TheRingRoundsThePictureDrawnInTheButtonsCorner)
{
    QWidget window;
    window.resize(100, 100);
    auto* icon = new TCImageButton(QRect(10, 10, 30, 30), &window);
    icon->setImageFromFileNormalName("ic_set", "ic_set_press", "ic_set_hover", "ic_set");
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const QSize picture = platform::imageSize("ic_set");
    // A picture under 28 wide lets a ring around the picture be told apart from one around the
    // whole 30x30 button.
    ASSERT_LT(picture.width(), 28) << "the picture is smaller than its button";
    icon->takeKeyboardFocus();
    ASSERT_TRUE(icon->showsFocusRing());
    const QImage drawn = icon->grab().toImage();
    QRect ring;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor c = drawn.pixelColor(x, y);
            // Keeps opaque, strongly blue pixels with low red and mid green, which the test takes
            // to be the ring.
            if (c.alpha() > 128 && c.blue() > 200 && c.red() < 140 && c.green() > 120 && c.green() < 200)
                ring |= QRect(x, y, 1, 1);
        }
    ASSERT_FALSE(ring.isEmpty());
    // The ring must sit within the picture's rectangle, grown by 3 px on the right and bottom.
    EXPECT_TRUE(QRect(QPoint(0, 0), picture).adjusted(0, 0, 3, 3).contains(ring)) << "on the picture, not the button's empty corner";
    EXPECT_GE(ring.right(), picture.width() - 1) << "and round all of it";
    EXPECT_GE(ring.bottom(), picture.height() - 1);
}
