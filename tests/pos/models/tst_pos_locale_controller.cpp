/*
 * Drives the static functions of PosLocaleController and checks the locale in force, the code
 * stored with it and the change signals. The tests share the one state behind those functions, so
 * init() returns it to following the device, with no device locale, before each test and each data
 * row. Locales and codes are compared as text made by describe(), and the signal tests replay
 * steps written as strings through apply().
 */
#include <QSignalSpy>
#include <QTest>
#include <optional>

#include "pos/models/locale/locale_id.h"
#include "pos/models/locale/pos_locale_controller.h"

namespace {

// Writes all three parts even when one is empty, so that a missing script or country shows in a
// comparison: a bare Portuguese is "pt//", Portugal's is "pt//PT" and simplified Chinese is
// "zh/Hans/".
QString describe(const std::optional<LocaleId>& locale) {
    if (!locale)
        return QStringLiteral("none");
    return locale->language + u'/' + locale->script + u'/' + locale->country;
}

QString describe(const std::optional<QString>& code) { return code ? *code : QStringLiteral("none"); }

// A step of a row: "access:<code>" applies a login's language code, "device" follows the
// device, anything else is a configured code.
void apply(const QString& step) {
    // The prefix is 7 characters long, hence mid(7): "access:BR" passes on "BR". It and "device"
    // are taken first, so a row cannot pass either of them as a configured code.
    if (step.startsWith(u"access:"))
        PosLocaleController::useAccessLanguageCode(step.mid(7));
    else if (step == u"device")
        PosLocaleController::followDevice();
    else
        PosLocaleController::useConfiguredCode(step);
}

}  // namespace

// Qt Test calls initTestCase(), init() and cleanupTestCase() at fixed moments and uses the _data
// slots only to supply rows; the other private slots are the tests. A table must be named exactly
// like its test plus _data, or the test has no row to fetch from.
class TestPosLocaleController : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void useConfiguredCode_data();
    void useConfiguredCode();
    void useAccessLanguageCode_data();
    void useAccessLanguageCode();
    void followDevice();
    void localeChangesBeforeTheCode_data();
    void localeChangesBeforeTheCode();
    void signalsOnlyOnChange_data();
    void signalsOnlyOnChange();
    void deviceLocaleMattersOnlyWhileFollowed();
};

// Nothing has touched the controller yet: it follows the device.
void TestPosLocaleController::initTestCase() {
    // Qt Test calls this before the first init(), so these checks see the controller's own
    // starting state and not the one init() sets.
    QVERIFY(!PosLocaleController::current());
    QVERIFY(!PosLocaleController::configuredCode());
    // The signal tests connect to instance() and then act through the static functions, so
    // repeated calls have to give the same object.
    QCOMPARE(PosLocaleController::instance(), PosLocaleController::instance());
}

// Both calls are needed: followDevice() drops the configured code but keeps the device locale, so
// without the second call the de//CH of one test would still be there for the next.
void TestPosLocaleController::init() {
    PosLocaleController::followDevice();
    PosLocaleController::setDeviceLocale(std::nullopt);
}

void TestPosLocaleController::cleanupTestCase() { init(); }

// Rows give the code passed in, the locale it selects and the code it is stored as. The stored
// code can differ from both the input and the locale: "es-la" is stored as "es-419" while the
// locale is es//MX.
void TestPosLocaleController::useConfiguredCode_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("configuredCode");

    QTest::newRow("pt-PT") << QStringLiteral("pt-PT") << QStringLiteral("pt//PT") << QStringLiteral("pt-PT");
    QTest::newRow("PT_pt is normalised")
        << QStringLiteral("PT_pt") << QStringLiteral("pt//PT") << QStringLiteral("pt-PT");
    // A configured "PT" is the language pt without a country. useAccessLanguageCode() turns the
    // same text into pt-PT, so the two entry points are not interchangeable.
    QTest::newRow("PT is the bare pt")
        << QStringLiteral("PT") << QStringLiteral("pt//") << QStringLiteral("pt");
    QTest::newRow("an alias applies its entry")
        << QStringLiteral("es-la") << QStringLiteral("es//MX") << QStringLiteral("es-419");
    QTest::newRow("a speech code applies its entry")
        << QStringLiteral("zh-cn") << QStringLiteral("zh/Hans/") << QStringLiteral("zh-Hans");
    QTest::newRow("Arabic") << QStringLiteral("ar") << QStringLiteral("ar//") << QStringLiteral("ar");
    // The fallback replaces the code as well as the locale: after "es-AR" the stored code is
    // "pt-PT", and the text passed in cannot be read back.
    QTest::newRow("an unknown code applies Portuguese")
        << QStringLiteral("es-AR") << QStringLiteral("pt//PT") << QStringLiteral("pt-PT");
    QTest::newRow("the empty code applies Portuguese")
        << QString() << QStringLiteral("pt//PT") << QStringLiteral("pt-PT");
}

void TestPosLocaleController::useConfiguredCode() {
    QFETCH(QString, code);
    QFETCH(QString, current);
    QFETCH(QString, configuredCode);

    PosLocaleController::useConfiguredCode(code);
    QCOMPARE(describe(PosLocaleController::current()), current);
    QCOMPARE(describe(PosLocaleController::configuredCode()), configuredCode);
    // init() has cleared the device locale, so this only shows that the effective locale equals
    // the one set. That it wins over a device locale is checked in followDevice().
    QCOMPARE(describe(PosLocaleController::effectiveLocale()), current);
}

// Same columns as for configured codes, but the short login codes have meanings of their own and
// the fallback is en-GB instead of pt-PT. Blanks around the code and its case do not matter: "  br
// " gives pt-BR and "gb" gives en-GB.
void TestPosLocaleController::useAccessLanguageCode_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("configuredCode");

    QTest::newRow("PT is Portugal's Portuguese, not the bare pt")
        << QStringLiteral("PT") << QStringLiteral("pt//PT") << QStringLiteral("pt-PT");
    QTest::newRow("br with blanks around it")
        << QStringLiteral("  br ") << QStringLiteral("pt//BR") << QStringLiteral("pt-BR");
    QTest::newRow("GB") << QStringLiteral("gb") << QStringLiteral("en//GB") << QStringLiteral("en-GB");
    QTest::newRow("US") << QStringLiteral("US") << QStringLiteral("en//US") << QStringLiteral("en-US");
    QTest::newRow("ES is the bare es")
        << QStringLiteral("ES") << QStringLiteral("es//") << QStringLiteral("es");
    QTest::newRow("DE is the bare de")
        << QStringLiteral("DE") << QStringLiteral("de//") << QStringLiteral("de");
    QTest::newRow("a regional code goes through the catalogue")
        << QStringLiteral("pt-br") << QStringLiteral("pt//BR") << QStringLiteral("pt-BR");
    QTest::newRow("an alias goes through the catalogue")
        << QStringLiteral("es_la") << QStringLiteral("es//MX") << QStringLiteral("es-419");
    QTest::newRow("a speech code goes through the catalogue")
        << QStringLiteral("ZH-TW") << QStringLiteral("zh/Hant/") << QStringLiteral("zh-Hant");
    QTest::newRow("an unknown code applies British English")
        << QStringLiteral("XX") << QStringLiteral("en//GB") << QStringLiteral("en-GB");
    QTest::newRow("es-AR is unknown, so British English")
        << QStringLiteral("es-AR") << QStringLiteral("en//GB") << QStringLiteral("en-GB");
    QTest::newRow("the empty code applies British English")
        << QString() << QStringLiteral("en//GB") << QStringLiteral("en-GB");
    QTest::newRow("blanks only apply British English")
        << QStringLiteral("   ") << QStringLiteral("en//GB") << QStringLiteral("en-GB");
}

void TestPosLocaleController::useAccessLanguageCode() {
    QFETCH(QString, code);
    QFETCH(QString, current);
    QFETCH(QString, configuredCode);

    PosLocaleController::useAccessLanguageCode(code);
    QCOMPARE(describe(PosLocaleController::current()), current);
    QCOMPARE(describe(PosLocaleController::configuredCode()), configuredCode);
}

void TestPosLocaleController::followDevice() {
    // The device locale differs from the configured one in language and country, so each result
    // below points to one source: fr//FR while the code is set, de//CH once it is dropped.
    PosLocaleController::setDeviceLocale(LocaleId(QStringLiteral("de"), {}, QStringLiteral("CH")));
    PosLocaleController::useConfiguredCode(QStringLiteral("fr-FR"));
    QCOMPARE(describe(PosLocaleController::effectiveLocale()), QStringLiteral("fr//FR"));

    PosLocaleController::followDevice();
    QVERIFY(!PosLocaleController::current());
    QVERIFY(!PosLocaleController::configuredCode());
    QCOMPARE(describe(PosLocaleController::effectiveLocale()), QStringLiteral("de//CH"));
}

// The first notification pairs the new locale with the old code, the second pairs it with the new
// code. From "fr" to "access:BR" that is pt//BR with fr, then pt//BR with pt-BR.
void TestPosLocaleController::localeChangesBeforeTheCode_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("step");
    // What a listener reads in each notification: "current:<locale> code:<code>".
    QTest::addColumn<QStringList>("seen");

    QTest::newRow("a configured code after the device")
        << QStringLiteral("device") << QStringLiteral("de-AT")
        << QStringList{QStringLiteral("current changed: de//AT with none"),
                       QStringLiteral("code changed: de//AT with de-AT")};
    QTest::newRow("an access code after a configured one")
        << QStringLiteral("fr") << QStringLiteral("access:BR")
        << QStringList{QStringLiteral("current changed: pt//BR with fr"),
                       QStringLiteral("code changed: pt//BR with pt-BR")};
    QTest::newRow("following the device again")
        << QStringLiteral("ar") << QStringLiteral("device")
        << QStringList{QStringLiteral("current changed: none with ar"),
                       QStringLiteral("code changed: none with none")};
}

// Listeners of the locale see the new locale before the code changes, and read the
// values already stored when notified.
void TestPosLocaleController::localeChangesBeforeTheCode() {
    QFETCH(QString, first);
    QFETCH(QString, step);
    QFETCH(QStringList, seen);

    // Applied before connecting, so that its own notifications do not end up in the recorded list.
    apply(first);
    QStringList recorded;
    // Reads the controller at the moment of the signal; a read after the step would show only the
    // final pair and miss the mixed one in between.
    const auto record = [&recorded](const char* what) {
        recorded << QString::fromLatin1(what) + describe(PosLocaleController::current()) +
                        QStringLiteral(" with ") + describe(PosLocaleController::configuredCode());
    };
    PosLocaleController* controller = PosLocaleController::instance();
    const QMetaObject::Connection a =
        connect(controller, &PosLocaleController::currentChanged, this, [&] { record("current changed: "); });
    const QMetaObject::Connection b = connect(controller, &PosLocaleController::configuredCodeChanged, this,
                                              [&] { record("code changed: "); });
    apply(step);
    // The lambdas refer to locals that end with this function, while the controller and the test
    // object live on into the next row. QCOMPARE returns from the function when it fails, so the
    // connections are cut before it.
    disconnect(a);
    disconnect(b);
    QCOMPARE(recorded, seen);
}

// The numbers are the signals expected from the last step alone. A change is judged by the result
// and not by the text passed in: with pt-PT in force, " PT_pt " and the unknown "xx" both end as
// pt-PT and count as 0.
void TestPosLocaleController::signalsOnlyOnChange_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("currentChanges");
    QTest::addColumn<int>("codeChanges");

    QTest::newRow("the same code again")
        << QStringList{QStringLiteral("pt-PT")} << QStringLiteral("pt-PT") << 0 << 0;
    QTest::newRow("another spelling of the same code")
        << QStringList{QStringLiteral("pt-PT")} << QStringLiteral(" PT_pt ") << 0 << 0;
    QTest::newRow("an alias of the code applied")
        << QStringList{QStringLiteral("es-419")} << QStringLiteral("es-MX") << 0 << 0;
    QTest::newRow("the access code of the language applied")
        << QStringList{QStringLiteral("en-GB")} << QStringLiteral("access:GB") << 0 << 0;
    QTest::newRow("an unknown code while Portuguese is applied")
        << QStringList{QStringLiteral("pt-PT")} << QStringLiteral("xx") << 0 << 0;
    // es// and es//ES are different values, so this counts as a change of both locale and code
    // although the language stays the same.
    QTest::newRow("the regional form of the bare code applied")
        << QStringList{QStringLiteral("es")} << QStringLiteral("es-ES") << 1 << 1;
    QTest::newRow("another language") << QStringList{QStringLiteral("es")} << QStringLiteral("de") << 1 << 1;
    QTest::newRow("the first code") << QStringList() << QStringLiteral("ca-ES") << 1 << 1;
    QTest::newRow("following the device while following it")
        << QStringList() << QStringLiteral("device") << 0 << 0;
    QTest::newRow("following the device twice")
        << QStringList{QStringLiteral("it"), QStringLiteral("device")} << QStringLiteral("device") << 0 << 0;
    QTest::newRow("following the device after a code")
        << QStringList{QStringLiteral("it")} << QStringLiteral("device") << 1 << 1;
}

void TestPosLocaleController::signalsOnlyOnChange() {
    QFETCH(QStringList, before);
    QFETCH(QString, step);
    QFETCH(int, currentChanges);
    QFETCH(int, codeChanges);

    for (const QString& earlier : before)
        apply(earlier);
    // A spy counts from its construction on, so the signals of the earlier steps are left out.
    QSignalSpy current(PosLocaleController::instance(), &PosLocaleController::currentChanged);
    QSignalSpy code(PosLocaleController::instance(), &PosLocaleController::configuredCodeChanged);
    apply(step);
    QCOMPARE(current.count(), currentChanges);
    QCOMPARE(code.count(), codeChanges);
}

// The device locale is what the interface runs in while no locale is set: a new one is a
// change of the locale then, and of nothing otherwise.
void TestPosLocaleController::deviceLocaleMattersOnlyWhileFollowed() {
    QSignalSpy current(PosLocaleController::instance(), &PosLocaleController::currentChanged);
    QSignalSpy code(PosLocaleController::instance(), &PosLocaleController::configuredCodeChanged);
    const LocaleId arabic(QStringLiteral("ar"), {}, QStringLiteral("SA"));

    PosLocaleController::setDeviceLocale(arabic);
    // The signal is emitted although current() stays without a value: while the device is
    // followed, it reports a change of the effective locale.
    QCOMPARE(current.count(), 1);
    QCOMPARE(describe(PosLocaleController::deviceLocale()), QStringLiteral("ar//SA"));
    QCOMPARE(describe(PosLocaleController::effectiveLocale()), QStringLiteral("ar//SA"));
    QVERIFY(!PosLocaleController::current());

    PosLocaleController::setDeviceLocale(arabic);
    QCOMPARE(current.count(), 1);

    PosLocaleController::useConfiguredCode(QStringLiteral("de-CH"));
    // Choosing de-CH emitted currentChanged as well, so the count restarts from 0. The code spy is
    // left running for the total at the end.
    current.clear();
    PosLocaleController::setDeviceLocale(LocaleId(QStringLiteral("ja")));
    QCOMPARE(current.count(), 0);
    QCOMPARE(describe(PosLocaleController::effectiveLocale()), QStringLiteral("de//CH"));

    PosLocaleController::followDevice();
    // The Japanese locale was stored without a signal while de-CH was in force, and takes effect
    // only now.
    QCOMPARE(describe(PosLocaleController::effectiveLocale()), QStringLiteral("ja//"));
    // One signal for setting de-CH and one for dropping it; the three setDeviceLocale() calls add
    // none.
    QCOMPARE(code.count(), 2);
}

QTEST_MAIN(TestPosLocaleController)
#include "tst_pos_locale_controller.moc"
