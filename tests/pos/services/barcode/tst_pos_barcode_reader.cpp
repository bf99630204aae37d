/*
 * Draws barcodes and checks both the symbology and the text that PosBarcodeReader::read finds in
 * them. Each _data slot fills a table, and Qt Test calls the slot of the same name once per row. A
 * row's text becomes a QImage through TestSupport::barcodePicture and is read as drawn and after
 * several changes, each time with the same single code expected. Pictures without a code, the null
 * image among them, must give an empty list and no error.
 */
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTransform>

#include "barcode_images.h"
#include "pos/services/barcode/pos_barcode_reader.h"

// Test columns carry their values in QVariant, which needs the type declared.
Q_DECLARE_METATYPE(PosBarcodeSymbology)

// The scanner's decoder on pictures drawn here, one per symbology the till reads, as a
// camera would give them (upright, turned, larger), and on pictures without a code.
class TestPosBarcodeReader : public QObject {
    Q_OBJECT

private slots:
    void readsEverySymbology_data();
    void readsEverySymbology();
    void picturesWithoutACodeGiveNothing_data();
    void picturesWithoutACodeGiveNothing();
};

void TestPosBarcodeReader::readsEverySymbology_data() {
    QTest::addColumn<PosBarcodeSymbology>("symbology");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("read");

    QTest::newRow("EAN-13 with its check digit") << PosBarcodeSymbology::ean13 << "5601234567892" << "5601234567892";
    // Weighted 1 and 3 in turn, the twelve digits add up to 118, so the check digit is 2, which
    // makes 120.
    QTest::newRow("EAN-13 check digit added") << PosBarcodeSymbology::ean13 << "560123456789" << "5601234567892";
    QTest::newRow("EAN-8") << PosBarcodeSymbology::ean8 << "96385074" << "96385074";
    QTest::newRow("Code 39 letters, digits and dash") << PosBarcodeSymbology::code39 << "NORVANE-39" << "NORVANE-39";
    QTest::newRow("Code 128 mixed case and blanks") << PosBarcodeSymbology::code128 << "Mesa 12/abc"
                                                     << "Mesa 12/abc";
    // UPC-A bars also read as an EAN-13 with a leading zero; the row demands upcA and twelve
    // digits.
    QTest::newRow("UPC-A") << PosBarcodeSymbology::upcA << "036000291452" << "036000291452";
    QTest::newRow("UPC-E") << PosBarcodeSymbology::upcE << "01234565" << "01234565";
}

void TestPosBarcodeReader::readsEverySymbology() {
    QFETCH(PosBarcodeSymbology, symbology);
    QFETCH(QString, written);
    QFETCH(QString, read);
    const QImage picture = TestSupport::barcodePicture(symbology, written);
    // Whole lists are compared, so a code reported twice fails too.
    const QList<PosScannedCode> expected{{symbology, read}};

    QCOMPARE(PosBarcodeReader::read(picture), expected);
    // The camera held sideways, and closer.
    QCOMPARE(PosBarcodeReader::read(picture.transformed(QTransform().rotate(90))), expected);
    QCOMPARE(PosBarcodeReader::read(picture.scaled(picture.size() * 1.5, Qt::KeepAspectRatio,
                                                   Qt::SmoothTransformation)),
             expected);
    // The frames of a camera come in colour formats of their own.
    QCOMPARE(PosBarcodeReader::read(picture.convertToFormat(QImage::Format_ARGB32_Premultiplied)), expected);
}

void TestPosBarcodeReader::picturesWithoutACodeGiveNothing_data() {
    QTest::addColumn<QImage>("picture");

    QImage grey(640, 360, QImage::Format_RGB32);
    grey.fill(QColor(110, 110, 110));
    // QImage copies on write, so painting the stripes leaves grey plain.
    QImage stripes = grey;
    {
        // Bars of one width everywhere: no symbology's pattern.
        QPainter painter(&stripes);
        // Makes 55 bars 4 pixels wide with gaps of 4, the last one starting at 532.
        for (int x = 100; x < 540; x += 8)
            painter.fillRect(x, 120, 4, 120, Qt::black);
    }
    QTest::newRow("no picture") << QImage();
    QTest::newRow("an empty frame") << grey;
    QTest::newRow("even stripes") << stripes;
}

void TestPosBarcodeReader::picturesWithoutACodeGiveNothing() {
    QFETCH(QImage, picture);
    QCOMPARE(PosBarcodeReader::read(picture), QList<PosScannedCode>());
}

QTEST_GUILESS_MAIN(TestPosBarcodeReader)
#include "tst_pos_barcode_reader.moc"
