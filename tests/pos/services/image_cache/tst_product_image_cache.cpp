#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "pos/services/errors/pos_state_error.h"
#include "pos/services/image_cache/file_image_store.h"
#include "pos/services/image_cache/product_image_cache.h"
#include "services/base/format_exception.h"
#include "stand_in_back_office.h"
#include "stand_in_pos_layout_images.h"
#include "test_certificate.h"
#include "trusted_test_certificate.h"
#include "wait_for.h"

using namespace std::chrono_literals;

namespace {

// First half of the cache key; the image address is the second. Tests that keep this constant get
// different files only by changing the address.
const QString kKey = QStringLiteral("https://h/loja|x");
// The prefixes are the ones outcomeOf() adds, so comparing with these texts checks the exception
// type as well as its message: "format" for a refused address, "state" for a refused reply.
const QString kInvalidAddress = QStringLiteral("format: URL de imagem inválida");
const QString kInvalidReply = QStringLiteral("state: Resposta de imagem inválida");

// "bytes:<size>", or what the load failed with.
QString outcomeOf(QCoro::Task<QByteArray> task, QByteArray* bytes = nullptr) {
    // An exception of another type is not turned into text; it leaves this helper, so it cannot be
    // mistaken for an expected outcome.
    try {
        const QByteArray loaded = TestSupport::waitFor(std::move(task));
        // Written only after a successful load; on failure the caller's array keeps what it had.
        if (bytes)
            *bytes = loaded;
        return QStringLiteral("bytes:") + QString::number(loaded.size());
    } catch (const FormatException& e) {
        return QStringLiteral("format: ") + e.message();
    } catch (const PosStateError& e) {
        return QStringLiteral("state: ") + e.message();
    } catch (const ProductImageFetchError& e) {
        return e.timedOut() ? QStringLiteral("timed out") : QStringLiteral("transport");
    }
}

// QDir lists nothing for a directory that does not exist, so an empty result means "no files"
// whether or not the store has created its directory yet.
QStringList filesIn(const QString& directory) {
    return QDir(directory).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

class TestProductImageCache : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void refusesAddresses_data();
    void refusesAddresses();
    void fetches_data();
    void fetches();
    void concurrentLoadsShareOneGet();
    void concurrentLoadsShareAFailure();
    void diskCopyOutlivesTheInstance();
    void emptyFileOnDiskIsFetchedAgain();
    void memoryKeepsTheMostRecent();
    void clearAllEmptiesMemoryAndDisk();
    void sameAddressUnderTwoKeysIsTwoFiles();
    void timesOut();
    void keyFor_data();
    void keyFor();
    void storeRefusesNamesThatAreNotKeys();

private:
    int getCount() const;
    QUrl image(const QString& name) const { return m_backOffice->url(QStringLiteral("/img/") + name); }
    // Each call builds another store over the same directory, so two caches in one test share the
    // disk but not their memory.
    std::unique_ptr<FileImageStore> store() const { return std::make_unique<FileImageStore>(m_base->path()); }
    // Must match the subdirectory FileImageStore uses below its base path, because the tests read
    // and plant files there without going through the store.
    QString directory() const { return m_base->path() + QStringLiteral("/pos_product_images_v1"); }

    // Lives for the whole run because the certificate belongs to all tests; m_base is replaced for
    // each one.
    QTemporaryDir m_dir;
    TestCertificate m_certificate;
    std::unique_ptr<StandInBackOffice> m_backOffice;
    std::unique_ptr<QTemporaryDir> m_base;
};

void TestProductImageCache::initTestCase() {
    TestSupport::trustTestCertificate(m_dir, m_certificate);
}

// The image actions are installed before the server starts to listen, so no request can arrive
// ahead of them.
void TestProductImageCache::init() {
    m_backOffice = std::make_unique<StandInBackOffice>();
    installPosLayoutImageActions(*m_backOffice);
    QVERIFY(m_backOffice->listen(m_certificate));
    m_base = std::make_unique<QTemporaryDir>();
    QVERIFY(m_base->isValid());
}

void TestProductImageCache::cleanup() {
    m_backOffice.reset();
    m_base.reset();
}

// Counts GETs for any path since init(). Tests compare it before and after a load to tell an
// answer from memory or disk from one that went to the network.
int TestProductImageCache::getCount() const {
    int count = 0;
    for (const ReceivedRequest& request : m_backOffice->requests())
        count += request.method == "GET" ? 1 : 0;
    return count;
}

// Each row departs from an acceptable address in one way: scheme, credentials, missing host,
// missing encryption, or no scheme and host at all.
void TestProductImageCache::refusesAddresses_data() {
    QTest::addColumn<QString>("address");
    QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/img/cafe.png");
    QTest::newRow("user information") << QStringLiteral("https://me:pw@127.0.0.1/img/cafe.png");
    QTest::newRow("no host") << QStringLiteral("https:///img/cafe.png");
    QTest::newRow("plain http") << QStringLiteral("http://127.0.0.1/img/cafe.png");
    QTest::newRow("relative") << QStringLiteral("img/cafe.png");
}

// A refusal is a FormatException, not a transport error, and leaves neither a request nor a file
// behind.
void TestProductImageCache::refusesAddresses() {
    QFETCH(QString, address);
    ProductImageCache cache(store());
    QCOMPARE(outcomeOf(cache.load(kKey, QUrl(address))), kInvalidAddress);
    QCOMPARE(getCount(), 0);
    QCOMPARE(filesIn(directory()), QStringList());
}

// "stored" covers disk and memory together: a reply is kept in both or in neither.
void TestProductImageCache::fetches_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("stored");

    QTest::newRow("a PNG")
        << QStringLiteral("cafe.png")
        << QStringLiteral("bytes:%1").arg(PosLayoutImages::png(QStringLiteral("cafe.png")).size()) << true;
    // The smallest reply that is not empty, with the media type in capitals; it has to be accepted
    // like the ordinary PNG.
    QTest::newRow("IMAGE/PNG with one byte")
        << QStringLiteral("upper.png") << QStringLiteral("bytes:1") << true;
    QTest::newRow("an HTML page") << QStringLiteral("page.html") << kInvalidReply << false;
    QTest::newRow("status 404") << QStringLiteral("missing.png") << kInvalidReply << false;
    QTest::newRow("a redirect to https is followed")
        << QStringLiteral("to-https.png")
        << QStringLiteral("bytes:%1").arg(PosLayoutImages::png(QStringLiteral("cafe.png")).size()) << true;
    QTest::newRow("a redirect to http is refused") << QStringLiteral("to-http.png") << kInvalidReply << false;
    // 10485760 is 10 * 1024 * 1024. The limit itself is still accepted and 10485761 bytes are not,
    // so the two size rows pin the comparison from both sides.
    QTest::newRow("exactly the size limit")
        << QStringLiteral("exact.png") << QStringLiteral("bytes:10485760") << true;
    QTest::newRow("one byte over the limit") << QStringLiteral("oversize.png") << kInvalidReply << false;
}

void TestProductImageCache::fetches() {
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QFETCH(bool, stored);

    ProductImageCache cache(store());
    QByteArray bytes;
    QCOMPARE(outcomeOf(cache.load(kKey, image(name)), &bytes), expected);
    // The key comes from the address that was asked for. In the redirect row the file is therefore
    // named after to-https.png, not after the address that finally answered.
    const QString key = ProductImageCache::keyFor(kKey, image(name));
    QCOMPARE(filesIn(directory()), stored ? QStringList{key} : QStringList());
    // The file holds exactly the bytes given to the caller, with no header or wrapping around
    // them.
    if (stored) {
        QFile file(directory() + u'/' + key);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
        QCOMPARE(cache.memoryKeys(), QList<QString>{key});
    } else {
        QVERIFY(cache.memoryKeys().isEmpty());
    }
    // One GET; a followed redirect makes a second one on the same connection, which the
    // client may repeat once when the server has closed it meanwhile.
    if (name == u"to-https.png")
        QVERIFY(getCount() >= 2);
    else
        QCOMPARE(getCount(), 1);
}

// Both loads are created before either is waited for. The first cannot finish until the event loop
// runs, so the second finds it still under way and has to join it.
void TestProductImageCache::concurrentLoadsShareOneGet() {
    ProductImageCache cache(store());
    QCoro::Task<QByteArray> first = cache.load(kKey, image(QStringLiteral("tosta.png")));
    QCoro::Task<QByteArray> second = cache.load(kKey, image(QStringLiteral("tosta.png")));
    const QByteArray a = TestSupport::waitFor(std::move(first));
    const QByteArray b = TestSupport::waitFor(std::move(second));
    QCOMPARE(a, PosLayoutImages::png(QStringLiteral("tosta.png")));
    QCOMPARE(b, a);
    QCOMPARE(getCount(), 1);

    // Now from memory: still one GET.
    QCOMPARE(TestSupport::waitFor(cache.load(kKey, image(QStringLiteral("tosta.png")))), a);
    QCOMPARE(getCount(), 1);
}

// Both waiters must get the error of the one GET; the second may neither hang nor start a request
// of its own.
void TestProductImageCache::concurrentLoadsShareAFailure() {
    ProductImageCache cache(store());
    QCoro::Task<QByteArray> first = cache.load(kKey, image(QStringLiteral("missing.png")));
    QCoro::Task<QByteArray> second = cache.load(kKey, image(QStringLiteral("missing.png")));
    QCOMPARE(outcomeOf(std::move(first)), kInvalidReply);
    QCOMPARE(outcomeOf(std::move(second)), kInvalidReply);
    QCOMPARE(getCount(), 1);
    // The failure is not kept: the next load asks again.
    QCOMPARE(outcomeOf(cache.load(kKey, image(QStringLiteral("missing.png")))), kInvalidReply);
    QCOMPARE(getCount(), 2);
}

// The inner block destroys the first cache and its memory. The second one has only the directory
// to go by, and the count staying at 1 shows it was enough.
void TestProductImageCache::diskCopyOutlivesTheInstance() {
    {
        ProductImageCache cache(store());
        TestSupport::waitFor(cache.load(kKey, image(QStringLiteral("gelado.png"))));
    }
    QCOMPARE(getCount(), 1);
    ProductImageCache later(store());
    QCOMPARE(TestSupport::waitFor(later.load(kKey, image(QStringLiteral("gelado.png")))),
             PosLayoutImages::png(QStringLiteral("gelado.png")));
    QCOMPARE(getCount(), 1);
}

void TestProductImageCache::emptyFileOnDiskIsFetchedAgain() {
    const QString key = ProductImageCache::keyFor(kKey, image(QStringLiteral("agua.png")));
    // QFile does not create directories, and no cache has run yet that could have made this one.
    QDir().mkpath(directory());
    QFile empty(directory() + u'/' + key);
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();

    ProductImageCache cache(store());
    QCOMPARE(TestSupport::waitFor(cache.load(kKey, image(QStringLiteral("agua.png")))),
             PosLayoutImages::png(QStringLiteral("agua.png")));
    QCOMPARE(getCount(), 1);
    // Opens by path again, so it reads what is there now even if the store put a new file in place
    // of the empty one.
    QVERIFY(empty.open(QIODevice::ReadOnly));
    QCOMPARE(empty.readAll(), PosLayoutImages::png(QStringLiteral("agua.png")));
    // No temporary file is left behind.
    QCOMPARE(filesIn(directory()), QStringList{key});
}

void TestProductImageCache::memoryKeepsTheMostRecent() {
    ProductImageCache cache(store());
    // The query is part of the address, so v=0 to v=64 give 65 different keys for the same
    // picture.
    auto nth = [&](int i) { return image(QStringLiteral("sumo.png?v=%1").arg(i)); };
    for (int i = 0; i < 65; ++i)
        TestSupport::waitFor(cache.load(kKey, nth(i)));
    QCOMPARE(getCount(), 65);
    // Oldest use comes first. After images 0 to 64, only image 0 has gone and image 1 leads, which
    // makes the capacity 64.
    QList<QString> keys = cache.memoryKeys();
    QCOMPARE(keys.size(), ProductImageCache::memoryCapacity);
    QVERIFY(!keys.contains(ProductImageCache::keyFor(kKey, nth(0))));
    QCOMPARE(keys.first(), ProductImageCache::keyFor(kKey, nth(1)));

    // Image 1 is used again: image 2 is now the one to go.
    TestSupport::waitFor(cache.load(kKey, nth(1)));
    // Image 0 comes back from disk, without a GET, and pushes image 2 out.
    TestSupport::waitFor(cache.load(kKey, nth(0)));
    QCOMPARE(getCount(), 65);
    // The order was 1, 2, ... 64; using 1 gives 2, ... 64, 1; loading 0 drops 2 and gives 3, ...
    // 64, 1, 0. Dropping an image from memory leaves its file, hence still 65 GETs.
    keys = cache.memoryKeys();
    QCOMPARE(keys.size(), ProductImageCache::memoryCapacity);
    QVERIFY(keys.contains(ProductImageCache::keyFor(kKey, nth(1))));
    QVERIFY(!keys.contains(ProductImageCache::keyFor(kKey, nth(2))));
    QCOMPARE(keys.last(), ProductImageCache::keyFor(kKey, nth(0)));
}

void TestProductImageCache::clearAllEmptiesMemoryAndDisk() {
    ProductImageCache cache(store());
    TestSupport::waitFor(cache.load(kKey, image(QStringLiteral("cafe.png"))));
    TestSupport::waitFor(cache.load(kKey, image(QStringLiteral("tosta.png"))));
    QCOMPARE(filesIn(directory()).size(), 2);

    TestSupport::waitFor(cache.clearAll());
    // Checked separately because filesIn() is also empty for a missing directory: clearing removes
    // the files and keeps the directory.
    QVERIFY(QDir(directory()).exists());
    QCOMPARE(filesIn(directory()), QStringList());
    QVERIFY(cache.memoryKeys().isEmpty());

    // A third GET shows that neither memory nor disk could still answer for this image.
    TestSupport::waitFor(cache.load(kKey, image(QStringLiteral("cafe.png"))));
    QCOMPARE(getCount(), 3);
}

// The key given by the caller goes into the hash next to the address, so two bases never share a
// file or a GET even when the picture is the same.
void TestProductImageCache::sameAddressUnderTwoKeysIsTwoFiles() {
    ProductImageCache cache(store());
    TestSupport::waitFor(cache.load(QStringLiteral("base-a|x"), image(QStringLiteral("cafe.png"))));
    TestSupport::waitFor(cache.load(QStringLiteral("base-b|x"), image(QStringLiteral("cafe.png"))));
    QCOMPARE(getCount(), 2);
    QCOMPARE(filesIn(directory()).size(), 2);
}

void TestProductImageCache::timesOut() {
    // The short limit keeps the test quick, but it also applies to the second load below, which
    // has to be answered within 300 ms.
    ProductImageCache cache(store(), 300ms);
    QCOMPARE(outcomeOf(cache.load(kKey, image(QStringLiteral("silent.png")))), QStringLiteral("timed out"));
    QCOMPARE(filesIn(directory()), QStringList());
    QVERIFY(cache.memoryKeys().isEmpty());
    // Another image is not held up by it.
    QCOMPARE(outcomeOf(cache.load(kKey, image(QStringLiteral("cafe.png")))),
             QStringLiteral("bytes:%1").arg(PosLayoutImages::png(QStringLiteral("cafe.png")).size()));
}

// "json" is the exact text that is hashed: a compact array of key and address, with no blanks
// between them.
void TestProductImageCache::keyFor_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("json");

    QTest::newRow("plain") << QStringLiteral("b|x") << QStringLiteral("https://h/a.png")
                           << QStringLiteral("[\"b|x\",\"https://h/a.png\"]");
    QTest::newRow("quote and backslash escaped")
        << QStringLiteral("a\"\\b") << QStringLiteral("https://h/a.png")
        << QStringLiteral("[\"a\\\"\\\\b\",\"https://h/a.png\"]");
    // The line feed takes its short escape and U+0001 the long one, while "ç" stays as UTF-8 and
    // %20 in the address stays encoded.
    QTest::newRow("control characters escaped, others as they are")
        << QStringLiteral("ç\n\x01") << QStringLiteral("https://h/a%20b.png")
        << QStringLiteral("[\"ç\\n\\u0001\",\"https://h/a%20b.png\"]");
}

// The hash is computed here independently, as lower-case hex. A change in the escaping or the
// order would rename every file, and copies already on disk would no longer be found.
void TestProductImageCache::keyFor() {
    QFETCH(QString, key);
    QFETCH(QString, address);
    QFETCH(QString, json);
    QCOMPARE(
        ProductImageCache::keyFor(key, QUrl(address)),
        QString::fromLatin1(QCryptographicHash::hash(json.toUtf8(), QCryptographicHash::Sha256).toHex()));
}

// Writing a bad name throws, while reading one just finds nothing. "../escape" below the store
// directory would land directly in the base directory, which is where the test looks for it.
void TestProductImageCache::storeRefusesNamesThatAreNotKeys() {
    FileImageStore files(m_base->path());
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, TestSupport::waitFor(files.write(QStringLiteral("../escape"),
                                                                                  QByteArrayLiteral("x"))));
    QCOMPARE(TestSupport::waitFor(files.read(QStringLiteral("../escape"))), std::optional<QByteArray>());
    QVERIFY(!QFile::exists(m_base->path() + QStringLiteral("/escape")));
    // Four hex digits are enough, so the store does not insist on the full length of a SHA-256
    // name.
    TestSupport::waitFor(files.write(QStringLiteral("00ff"), QByteArrayLiteral("x")));
    QCOMPARE(TestSupport::waitFor(files.read(QStringLiteral("00ff"))), std::optional<QByteArray>("x"));
}

QTEST_MAIN(TestProductImageCache)
#include "tst_product_image_cache.moc"
