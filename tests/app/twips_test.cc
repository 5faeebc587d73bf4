// Twips become pixels through the screen's logical resolution, rounded to
// the nearest pixel.
#include <QTest>

#include "app/window/twips.h"

namespace arrevance {

// Feeds TwipsToPixels rows of twips and dpi and compares the whole pixels that come back. Each row
// expects twips * dpi / 1440, as an inch is 1440 twips.
class TwipsTest : public QObject {
  Q_OBJECT

 private slots:
  void ConvertsThroughTheLogicalResolution_data() {
    QTest::addColumn<int>("twips");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("pixels");
    QTest::newRow("an inch at 96") << 1440 << 96 << 96;
    QTest::newRow("an inch at 120") << 1440 << 120 << 120;
    QTest::newRow("the client width at 96") << 7515 << 96 << 501;
    QTest::newRow("the client width at 144") << 7515 << 144 << 752;  // 751.5 rounds up
    QTest::newRow("a label height at 96") << 255 << 96 << 17;
    QTest::newRow("half a pixel rounds up") << 15 << 48 << 1;  // 0.5
    QTest::newRow("under half rounds down") << 14 << 48 << 0;  // 0.47
    QTest::newRow("zero") << 0 << 96 << 0;
    // The product, 1.2 million million, does not fit in 32 bits, though the result does:
    // 2000000000 * 600 / 1440 = 833333333.33, which rounds down.
    QTest::newRow("large") << 2000000000 << 600 << 833333333;
  }
  void ConvertsThroughTheLogicalResolution() {
    QFETCH(int, twips);
    QFETCH(int, dpi);
    QFETCH(int, pixels);
    QCOMPARE(TwipsToPixels(twips, dpi), pixels);
  }
};

}  // namespace arrevance

QTEST_APPLESS_MAIN(arrevance::TwipsTest)
#include "twips_test.moc"
