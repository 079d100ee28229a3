// SPDX-License-Identifier: MIT
// The image progress bar offscreen with the program's own pieces: the fill's layout and pixels,
// visibility, re-layout, and the moving image with its pacing thread.
#include "controls/PImageProgress.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

#include "tests/support/EventPump.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <functional>
#include <memory>
#include <ostream>
#include <thread>

using namespace Qt::StringLiterals;

[[maybe_unused]] static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
[[maybe_unused]] static void PrintTo(const QColor& colour, std::ostream* os)
{
    *os << colour.name(QColor::HexArgb).toStdString();
}
[[maybe_unused]] static void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '{';
    for (qsizetype i = 0; i < list.size(); ++i)
        *os << (i == 0 ? "\"" : ", \"") << list[i].toStdString() << '"';
    *os << '}';
}

namespace {

constexpr int KFillRow = 8; // a row through the middle of every piece

// The green of the fill, against the trough's blue-grey and white.
bool IsFill(const QColor& colour)
{
    return colour.green() >= colour.red() + 40 && colour.green() >= colour.blue() + 40;
}

// How many pixels of the row, counted from the left, show the fill.
int FillPixels(TImageProgress& bar)
{
    const QImage image = bar.grab().toImage();
    int x = 0;
    while (x < image.width() && IsFill(image.pixelColor(x, KFillRow)))
        ++x;
    return x;
}

bool AnyFill(TImageProgress& bar)
{
    const QImage image = bar.grab().toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (IsFill(image.pixelColor(x, y)))
                return true;
        }
    }
    return false;
}

// The state of the three fill items: visible, then left and width of middle, left cap, right cap.
struct TFill
{
    bool FVisible;
    int FMiddleLeft, FMiddleWidth, FLeftCapWidth, FRightCapLeft, FRightCapWidth;
    bool operator==(const TFill&) const = default;
};

[[maybe_unused]] void PrintTo(const TFill& fill, std::ostream* os)
{
    *os << (fill.FVisible ? "shown" : "hidden") << " middle " << fill.FMiddleLeft << "+"
        << fill.FMiddleWidth << ", caps " << fill.FLeftCapWidth << " and " << fill.FRightCapLeft
        << "+" << fill.FRightCapWidth;
}

TFill FillOf(const TImageProgress& bar)
{
    const TImageCollection& items = *bar.Items();
    return {items.GetImageItem(3)->Visible(), items.GetImageItem(3)->Left(),
            items.GetImageItem(3)->Width(),   items.GetImageItem(4)->Width(),
            items.GetImageItem(5)->Left(),    items.GetImageItem(5)->Width()};
}

// The fill items as the layout leaves them, before the bar has laid itself out.
const TFill KLayoutFill{true, 3, 0, 3, 3, 1};

std::unique_ptr<TImageProgress> MakeBar(int width, QWidget* parent = nullptr)
{
    auto bar = std::make_unique<TImageProgress>(parent);
    bar->resize(width, 17);
    bar->SetColor(Qt::black);
    AddProgressPieces(bar.get(), width);
    bar->SetMin(0);
    bar->SetMax(100);
    return bar;
}

QWidget* MoveImageOf(TImageProgress& bar)
{
    return bar.findChild<QWidget*>(u"MoveImage"_s);
}

// --- The pieces ---------------------------------------------------------------------------------

struct TPieceCase
{
    const char* FName;
    int FWidth;
    bool FFill;
    int FInner; // a column clear of the rounded ends
};

[[maybe_unused]] void PrintTo(const TPieceCase& piece, std::ostream* os)
{
    *os << piece.FName;
}

class TProgressPiece : public ::testing::TestWithParam<TPieceCase>
{
};

TEST_P(TProgressPiece, IsAn8BitRgbaPngOfTheRightSizeAndColour)
{
    const TPieceCase& piece = GetParam();
    const QString path = u":/progress/%1.png"_s.arg(QLatin1String(piece.FName));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << piece.FName;
    const QByteArray header = file.read(26);
    ASSERT_EQ(header.size(), 26);
    EXPECT_EQ(header.left(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(int(header[24]), 8) << "bit depth";
    EXPECT_EQ(int(header[25]), 6) << "colour type RGBA";

    const QImage image(path);
    ASSERT_EQ(image.size(), QSize(piece.FWidth, 17));
    const QColor centre = image.pixelColor(piece.FInner, KFillRow);
    if (piece.FFill) {
        EXPECT_TRUE(IsFill(centre)) << centre.name().toStdString();
        for (int x = 0; x < piece.FWidth; ++x) {
            EXPECT_EQ(image.pixelColor(x, 0).alpha(), 0) << x;
            EXPECT_EQ(image.pixelColor(x, 16).alpha(), 0) << x;
        }
    } else {
        EXPECT_EQ(centre, QColor(225, 232, 239));
        EXPECT_EQ(image.pixelColor(piece.FInner, 0), QColor(Qt::white));
        EXPECT_EQ(image.pixelColor(piece.FInner, 16), QColor(Qt::white));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Six, TProgressPiece,
    ::testing::Values(TPieceCase{"bg_mid", 5, false, 2}, TPieceCase{"bg_l", 6, false, 5},
                      TPieceCase{"bg_r", 6, false, 0}, TPieceCase{"fg_mid", 5, true, 2},
                      TPieceCase{"fg_l", 6, true, 5}, TPieceCase{"fg_r", 6, true, 0}));

TEST(ImageProgress, FillMiddleHasTheFillColour)
{
    const QImage image(u":/progress/fg_mid.png"_s);
    EXPECT_EQ(image.pixelColor(2, KFillRow), QColor(73, 184, 6));
}

// --- Construction -------------------------------------------------------------------------------

TEST(ImageProgress, NewBarIsEmptyWithAHiddenMovingImage)
{
    TImageProgress bar;
    EXPECT_EQ(bar.Min(), 0);
    EXPECT_EQ(bar.Max(), 0);
    EXPECT_EQ(bar.Position(), 0);
    EXPECT_TRUE(bar.visible());
    EXPECT_FALSE(bar.OpenAnimate());
    EXPECT_EQ(bar.AnimateThread(), nullptr);
    EXPECT_FALSE(bar.AlwaysAnimate());
    EXPECT_EQ(bar.AnimateRightOffset(), 0);
    EXPECT_EQ(bar.AnimateTop(), 11);
    EXPECT_TRUE(bar.MoveImage().isNull());

    QWidget* image = MoveImageOf(bar);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->parentWidget(), &bar);
    EXPECT_EQ(image->geometry(), QRect(0, 11, 0, 105));
    EXPECT_TRUE(image->isHidden());

    bar.SetAnimateTop(4);
    EXPECT_EQ(image->y(), 4);
}

TEST(ImageProgress, MovingImageDrawsOverTheFillClippedToItsWidth)
{
    auto bar = MakeBar(100);
    bar->SetPosition(100);
    QPixmap picture(20, 17);
    picture.fill(Qt::magenta);
    bar->SetMoveImage(picture);
    EXPECT_EQ(bar->MoveImage().toImage(), picture.toImage());
    QWidget* image = MoveImageOf(*bar);
    image->setGeometry(30, 0, 5, 17);
    image->show();

    const QImage pixels = bar->grab().toImage();
    EXPECT_EQ(pixels.pixelColor(30, KFillRow), QColor(Qt::magenta));
    EXPECT_EQ(pixels.pixelColor(34, KFillRow), QColor(Qt::magenta));
    EXPECT_TRUE(IsFill(pixels.pixelColor(35, KFillRow)));
    EXPECT_TRUE(IsFill(pixels.pixelColor(29, KFillRow)));
}

// --- Laying out the fill ------------------------------------------------------------------------

struct TPositionCase
{
    int FMin, FMax, FPosition;
    int FMiddleWidth; // -1: past any width a widget can have
    int FFillPixels;
};

[[maybe_unused]] void PrintTo(const TPositionCase& c, std::ostream* os)
{
    *os << "range " << c.FMin << ".." << c.FMax << ", position " << c.FPosition;
}

class TProgressPosition : public ::testing::TestWithParam<TPositionCase>
{
};

TEST_P(TProgressPosition, FillFollowsThePosition)
{
    const TPositionCase& c = GetParam();
    auto bar = MakeBar(537);
    bar->SetMin(c.FMin);
    bar->SetMax(c.FMax);
    bar->SetPosition(c.FPosition);

    EXPECT_EQ(bar->Position(), c.FPosition);
    const TFill fill = FillOf(*bar);
    EXPECT_TRUE(fill.FVisible);
    EXPECT_EQ(fill.FMiddleLeft, 6);
    EXPECT_EQ(fill.FLeftCapWidth, 6);
    EXPECT_EQ(fill.FRightCapWidth, 6);
    if (c.FMiddleWidth >= 0)
        EXPECT_EQ(fill.FMiddleWidth, c.FMiddleWidth);
    else
        EXPECT_GT(fill.FMiddleWidth, 537);
    EXPECT_EQ(fill.FRightCapLeft, 6 + fill.FMiddleWidth);
    EXPECT_EQ(FillPixels(*bar), c.FFillPixels);
}

INSTANTIATE_TEST_SUITE_P(
    Bar537, TProgressPosition,
    ::testing::Values(
        // 5.37 pixels count as 6, fewer than the caps need: the caps show on their own.
        TPositionCase{0, 100, 1, 0, 12}, TPositionCase{0, 100, 50, 257, 269},
        TPositionCase{0, 100, 100, 525, 537},
        // Out of range: past Max the fill is clipped at the edge, below Min the caps show.
        TPositionCase{0, 100, 200, 1062, 537}, TPositionCase{0, 100, -5, 0, 12},
        // Ranges and positions at the ends of int must not overflow.
        TPositionCase{INT_MIN, INT_MAX, INT_MAX, 525, 537},
        TPositionCase{INT_MIN, INT_MAX, 0, 257, 269}, TPositionCase{0, 1, INT_MAX, -1, 537},
        TPositionCase{-100, 100, -99, 0, 12}));

TEST(ImageProgress, PositionAtMinShowsOnlyTheBackground)
{
    auto bar = MakeBar(537);
    bar->SetMin(20);
    bar->SetPosition(70);
    ASSERT_TRUE(AnyFill(*bar));

    bar->SetPosition(20);
    EXPECT_FALSE(FillOf(*bar).FVisible);
    EXPECT_FALSE(bar->Items()->GetImageItem(4)->Visible());
    EXPECT_FALSE(bar->Items()->GetImageItem(5)->Visible());
    EXPECT_FALSE(AnyFill(*bar));
}

TEST(ImageProgress, PositionSetWhileHiddenIsLaidOutWhenShown)
{
    auto bar = MakeBar(537);
    bar->setVisible(false);
    EXPECT_FALSE(bar->visible());
    bar->SetPosition(50);
    EXPECT_EQ(bar->Position(), 50);
    EXPECT_EQ(FillOf(*bar), KLayoutFill);

    bar->setVisible(true);
    EXPECT_TRUE(bar->visible());
    EXPECT_EQ(FillOf(*bar), (TFill{true, 6, 257, 6, 263, 6}));
    EXPECT_EQ(FillPixels(*bar), 269);
}

TEST(ImageProgress, BarInAWindowNotYetShownIsLaidOut)
{
    QWidget window;
    auto bar = MakeBar(537, &window);
    EXPECT_TRUE(bar->visible());
    bar->SetPosition(50);
    EXPECT_EQ(FillOf(*bar), (TFill{true, 6, 257, 6, 263, 6}));
}

struct TNoRangeCase
{
    int FMin, FMax;
};

[[maybe_unused]] void PrintTo(const TNoRangeCase& c, std::ostream* os)
{
    *os << "Min " << c.FMin << ", Max " << c.FMax;
}

class TProgressNoRange : public ::testing::TestWithParam<TNoRangeCase>
{
};

TEST_P(TProgressNoRange, PositionChangesNothingOnScreen)
{
    auto bar = MakeBar(537);
    bar->SetMin(GetParam().FMin);
    bar->SetMax(GetParam().FMax);
    const QImage before = bar->grab().toImage();

    for (const int position : {0, 1, 50, 100, -3}) {
        bar->SetPosition(position);
        EXPECT_EQ(bar->Position(), position);
        EXPECT_EQ(FillOf(*bar), KLayoutFill) << position;
        EXPECT_EQ(bar->grab().toImage(), before) << position;
    }
}

INSTANTIATE_TEST_SUITE_P(MaxNotAboveMin, TProgressNoRange,
                         ::testing::Values(TNoRangeCase{0, 0}, TNoRangeCase{50, 50},
                                           TNoRangeCase{100, 0}));

TEST(ImageProgress, BarWithFiveItemsKeepsItsLayout)
{
    auto bar = MakeBar(537);
    bar->Items()->Delete(5);
    const QImage before = bar->grab().toImage();
    for (const int position : {1, 50, 100}) {
        bar->SetPosition(position);
        EXPECT_EQ(bar->Items()->GetImageItem(3)->Width(), 0);
        EXPECT_EQ(bar->Items()->GetImageItem(3)->Left(), 3);
        EXPECT_EQ(bar->Items()->GetImageItem(4)->Width(), 3);
        EXPECT_EQ(bar->grab().toImage(), before) << position;
    }
}

TEST(ImageProgress, ResizeAndMoveLayTheFillOutAgain)
{
    QWidget window;
    window.resize(1200, 100);
    auto bar = MakeBar(537, &window);
    bar->move(10, 10);
    window.show();
    bar->SetPosition(50);
    ASSERT_EQ(FillOf(*bar).FMiddleWidth, 257);

    bar->resize(1000, 17);
    EXPECT_EQ(FillOf(*bar), (TFill{true, 6, 488, 6, 494, 6}));
    EXPECT_EQ(FillPixels(*bar), 500);

    // A stale fill (as after a change nobody laid out) is put right by the next move.
    bar->Items()->GetImageItem(3)->SetWidth(7);
    bar->Items()->GetImageItem(5)->SetLeft(13);
    bar->move(20, 30);
    EXPECT_EQ(FillOf(*bar), (TFill{true, 6, 488, 6, 494, 6}));
}

// --- The moving image, one tick at a time -------------------------------------------------------

QStringList* CapturedLines = nullptr;

void CaptureLines(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (CapturedLines && type == QtDebugMsg && qstrcmp(context.category, "quillet") == 0)
        CapturedLines->append(text);
}

// Captures the bar's diagnostic lines while alive.
class TDiagnostics
{
public:
    TDiagnostics()
    {
        CapturedLines = &FLines;
        QLoggingCategory::setFilterRules(u"quillet.debug=true"_s);
        FPrevious = qInstallMessageHandler(CaptureLines);
    }
    ~TDiagnostics()
    {
        qInstallMessageHandler(FPrevious);
        QLoggingCategory::setFilterRules(QString());
        CapturedLines = nullptr;
    }
    TDiagnostics(const TDiagnostics&) = delete;
    TDiagnostics& operator=(const TDiagnostics&) = delete;

    QStringList FLines;

private:
    QtMessageHandler FPrevious;
};

struct TStepCase
{
    const char* FName;
    int FMin, FPosition, FRightOffset;
    int FLeftBefore, FWidthBefore; // the moving image's; it sits at top 11, 17 high
    int FLeft, FWidth;
    QStringList FLines;
};

[[maybe_unused]] void PrintTo(const TStepCase& c, std::ostream* os)
{
    *os << c.FName;
}

class TProgressStep : public ::testing::TestWithParam<TStepCase>
{
};

// On a bar 200 wide with Max 100, Position 50 fills 100 pixels: the sweep's limit is 100 plus
// the right offset.
TEST_P(TProgressStep, MovesTheImageTowardsTheLimit)
{
    const TStepCase& c = GetParam();
    auto bar = MakeBar(200);
    bar->SetMin(c.FMin);
    bar->SetAnimateRightOffset(c.FRightOffset);
    bar->SetPosition(c.FPosition);
    QWidget* image = MoveImageOf(*bar);
    image->setGeometry(c.FLeftBefore, 11, c.FWidthBefore, 17);

    TDiagnostics diagnostics;
    bar->AnimateStep();
    EXPECT_EQ(image->x(), c.FLeft);
    EXPECT_EQ(image->width(), c.FWidth);
    EXPECT_EQ(image->y(), 11);
    EXPECT_EQ(diagnostics.FLines, c.FLines);
}

// Min, Position, right offset; the image's left and width before and after; diagnostic lines.
INSTANTIATE_TEST_SUITE_P(
    Sweep, TProgressStep,
    ::testing::Values(TStepCase{"FirstTick", 0, 50, 0, 0, 0, 10, 80, {}},
                      TStepCase{"MidSweepKeepsTheRightEdge10Short", 0, 50, 0, 40, 50, 50, 40, {}},
                      TStepCase{"NewSweepStartsAtMinus40", 0, 50, 0, -50, 0, -40, 130, {}},
                      // The limit fell to 60 under the image: it is trimmed in place and reported.
                      TStepCase{"Trim",
                                0,
                                50,
                                -40,
                                10,
                                80,
                                10,
                                30,
                                {u"Items[Ord(fg_right)].Left: 94"_s,
                                 u"****** FMoveImage.Left: 10"_s,
                                 u"****** FMoveImage.Width: 30"_s}},
                      TStepCase{"EmptyBar", 0, 0, 0, 40, 50, 40, 0, {}},
                      // Empty means at Min, not at 0: nothing sweeps over an empty bar, the fill of
                      // a position above a negative Min is swept.
                      TStepCase{"EmptyBarAboveZero", 10, 10, 0, 40, 50, 40, 0, {}},
                      TStepCase{"ZeroAboveANegativeMin", -100, 0, 0, 0, 0, 10, 80, {}}),
    [](const auto& info) { return std::string(info.param.FName); });

struct TRestCase
{
    const char* FName;
    int FPosition;
    bool FAlways;
    bool FShownAgain;
};

[[maybe_unused]] void PrintTo(const TRestCase& c, std::ostream* os)
{
    *os << c.FName;
}

class TProgressRest : public ::testing::TestWithParam<TRestCase>
{
};

// The end of a sweep hides the image and rests a second on the event loop, dropping ticks; then
// the image shows again unless the bar is full (or always, when asked to).
TEST_P(TProgressRest, EndOfSweepRestsWithoutBlockingThenStartsOver)
{
    const TRestCase& c = GetParam();
    auto bar = MakeBar(200);
    bar->SetAlwaysAnimate(c.FAlways);
    bar->SetPosition(c.FPosition);
    const int limit = c.FPosition * 2;
    QWidget* image = MoveImageOf(*bar);
    image->setGeometry(limit, 11, 20, 17);
    image->show();

    bar->AnimateStep();
    EXPECT_EQ(image->geometry(), QRect(-50, 11, 0, 17));
    // Still resting when the call has returned: the rest did not sit inside it.
    EXPECT_TRUE(image->isHidden());
    bar->AnimateStep();
    EXPECT_EQ(image->x(), -50);
    EXPECT_TRUE(image->isHidden());

    ASSERT_TRUE(PumpUntil([&] {
        bar->AnimateStep();
        return image->x() != -50;
    }));
    EXPECT_EQ(image->x(), -40);
    EXPECT_EQ(image->width(), limit + 50 - 20);
    EXPECT_EQ(!image->isHidden(), c.FShownAgain);
}

INSTANTIATE_TEST_SUITE_P(Rest, TProgressRest,
                         ::testing::Values(TRestCase{"NotFull", 50, false, true},
                                           TRestCase{"Full", 100, false, false},
                                           TRestCase{"FullButAlways", 100, true, true}),
                         [](const auto& info) { return std::string(info.param.FName); });

// --- The pacing thread --------------------------------------------------------------------------

TEST(ImageProgressAnimation, SwitchingOnTwiceMakesOneThreadAndOffFreesIt)
{
    auto bar = MakeBar(537);
    bar->SetOpenAnimate(false); // no thread yet: nothing to stop
    EXPECT_EQ(bar->AnimateThread(), nullptr);

    bar->SetOpenAnimate(true);
    QPointer<const QObject> first = bar->AnimateThread();
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(bar->AnimateThread()->isRunning());
    bar->SetOpenAnimate(true);
    EXPECT_EQ(bar->AnimateThread(), first.data());
    EXPECT_TRUE(bar->OpenAnimate());

    bar->SetOpenAnimate(false);
    EXPECT_FALSE(bar->OpenAnimate());
    EXPECT_EQ(bar->AnimateThread(), nullptr);
    EXPECT_TRUE(first.isNull());
    bar->SetOpenAnimate(false);
    EXPECT_EQ(bar->AnimateThread(), nullptr);

    bar->SetOpenAnimate(true);
    ASSERT_NE(bar->AnimateThread(), nullptr);
    EXPECT_TRUE(bar->AnimateThread()->isRunning());
}

TEST(ImageProgressAnimation, TicksRunOnlyWhenTheGuiThreadTakesThem)
{
    auto bar = MakeBar(537);
    bar->SetPosition(50);
    QWidget* image = MoveImageOf(*bar);
    bar->SetOpenAnimate(true);

    // A tick that ran on the pacing thread would move the image while this thread sleeps.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(image->x(), 0);

    ASSERT_TRUE(PumpUntil([&] { return image->x() >= 30; }));
    EXPECT_EQ(image->x() % 10, 0);
    EXPECT_TRUE(image->isHidden()) << "the first sweep is not seen";
}

TEST(ImageProgressAnimation, NoTickArrivesAfterSwitchingOff)
{
    auto bar = MakeBar(537);
    bar->SetPosition(50);
    QWidget* image = MoveImageOf(*bar);
    bar->SetOpenAnimate(true);
    ASSERT_TRUE(PumpUntil([&] { return image->x() > 0; }));

    // Let a tick wait in the queue, then switch off before it can run.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    bar->SetOpenAnimate(false);
    const QRect stopped = image->geometry();
    PumpFor(200);
    EXPECT_EQ(image->geometry(), stopped);
}

TEST(ImageProgressAnimation, DestroyingTheBarLeavesNoThreadAndNoTick)
{
    QWidget window;
    for (const bool resting : {false, true}) {
        auto bar = MakeBar(537, &window);
        bar->SetPosition(50);
        QWidget* image = MoveImageOf(*bar);
        bar->SetOpenAnimate(true);
        ASSERT_TRUE(PumpUntil([&] { return image->x() > 0; })) << resting;
        if (resting) {
            image->move(1000, 11);
            ASSERT_TRUE(PumpUntil([&] { return image->x() == -50; })) << "end of sweep";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));

        QPointer<const QObject> thread = bar->AnimateThread();
        QPointer<QWidget> child = image;
        bar.reset();
        EXPECT_TRUE(thread.isNull()) << resting;
        EXPECT_TRUE(child.isNull()) << resting;
        // A tick or rest left behind would now run on a freed bar (the sanitizer builds catch
        // that); the window goes on without it.
        PumpFor(resting ? 1200 : 200);
        EXPECT_TRUE(window.findChildren<QWidget*>().isEmpty()) << resting;
    }
}

} // namespace
