/*
 * Checks the entity map panel from its address text up to a live web view, with a local HTTPS
 * server playing the maps service. Pure text cases compare the joined address, the maps URL and
 * the framing page against exact strings. Widget cases build a panel in a shared window, wait for
 * its load and then read which requests reached the server. The host under test travels through an
 * environment variable that the configuration reads on reload, so each case starts from a fresh
 * server and host and the cleanup takes both away again.
 */
#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <memory>

#include "norvane_build_settings.h"
#include "screen_test_support.h"
#include "screens/workspace/workspace_record_form.h"
#include "services/base/norvane_config.h"
#include "stand_in_back_office.h"
#include "test_certificate.h"
#include "widgets/document_preview_native.h"
#include "widgets/entity_google_map.h"
#include "widgets/entity_map_utils.h"
#include "widgets/norvane_theme.h"

namespace {

// An upper limit, not a delay: the waits that use it end as soon as their condition holds, so a
// large value costs time only when a case fails.
constexpr int kLoadLimitMs = 30000;

// Sets the variable first and reloads second, since the reload is what makes the new value visible
// through NorvaneConfig::mapsHost(). Panels built or given an address afterwards use the new host.
void useMapsHost(const QString& host) {
    qputenv("NORVANE_MAPS_HOST", host.toUtf8());
    NorvaneConfig::reload();
}

}  // namespace

// Lets Row travel through QVariant, which addColumn<Row> and QFETCH need. It has to stand at
// global scope and before their first use.
Q_DECLARE_METATYPE(Row)

class TestEntityGoogleMap : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void buildEntityMapAddress_data();
    void buildEntityMapAddress();
    void mapsAddress_data();
    void mapsAddress();
    void mapsHostSetting_data();
    void mapsHostSetting();
    void mapPage_data();
    void mapPage();
    void blankAddressShowsTheNotice_data();
    void blankAddressShowsTheNotice();
    void mapLoadsFromTheMapsService();
    void changingTheAddressReplacesTheView();
    void unreachableMapsServiceShowsAMessage_data();
    void unreachableMapsServiceShowsAMessage();
    void entityRecordShowsItsMap_data();
    void entityRecordShowsItsMap();

private:
    QList<QByteArray> mapRequests() const;
    bool waitForLoad(QWidget* view);
    // Where screenshots are asked for; a map view in it is waited for until it shows its page.
    void saveScreenshot(QWidget* widget, const QString& name, QWidget* mapView = nullptr);

    // A member because QTemporaryDir deletes its directory when destroyed, and the certificate
    // files made in it serve every case of the run.
    QTemporaryDir m_dir;
    TestCertificate m_certificate;
    // Made anew for each case and each data row, so the list of received requests starts empty and
    // counts in one case never include another's.
    std::unique_ptr<StandInBackOffice> m_maps;
    std::unique_ptr<QWidget> m_window;
};

// Runs once before all cases; a failed check here makes Qt Test skip them. The return value 1
// matches the one certificate path handed over, which lets the later HTTPS loads accept the local
// server.
void TestEntityGoogleMap::initTestCase() {
    NorvaneTheme::apply(*qApp);
    QVERIFY(m_dir.isValid());
    m_certificate = TestCertificate::create(m_dir.path());
    QVERIFY(m_certificate.isValid());
    QCOMPARE(NorvaneConfig::installCaCertificates(m_certificate.certificatePath), 1);
}

void TestEntityGoogleMap::init() {
    // The stand-in plays the maps service: its page shows the address it was asked for.
    m_maps = std::make_unique<StandInBackOffice>();
    // The handler gets the whole target, query included. Blanks are restored before percent
    // decoding, so a real plus, sent as %2B, survives: "q=A+%2B+B" becomes "q=A %2B B" and then "A
    // + B". With no question mark indexOf gives -1 and the whole target is read as the query.
    m_maps->setGetHandler(QStringLiteral("/maps"), [](const QByteArray& target) {
        // A form query: "+" stands for a blank.
        const QUrlQuery query(QString::fromUtf8(target.mid(target.indexOf('?') + 1)).replace(u'+', u' '));
        StandInBackOffice::GetReply reply;
        reply.contentType = QByteArrayLiteral("text/html; charset=utf-8");
        // The address comes from the request, so it is escaped before it enters the markup; an
        // address such as "A & B" then shows as text.
        reply.body = QStringLiteral(
                         "<!DOCTYPE html><html><body style=\"margin:0;background:#dfe9d8;"
                         "font:16px sans-serif\"><div style=\"padding:24px\"><b>Mapa</b><p>%1</p>"
                         "</div></body></html>")
                         .arg(EntityMapUtils::escapeHtml(
                             query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded)))
                         .toUtf8();
        return reply;
    });
    // Listening comes before the host setting because the next line needs the port the server got.
    QVERIFY(m_maps->listen(m_certificate));
    useMapsHost(QStringLiteral("127.0.0.1:%1").arg(m_maps->port()));
    // Parent of the panels built by the cases. They need no delete of their own: destroying the
    // window in cleanup() destroys them too.
    m_window = std::make_unique<QWidget>();
    m_window->resize(900, 640);
    m_window->show();
}

// The order matters: the window and its web views go first, while their server still exists, then
// the server, and last the host setting, so the next case does not inherit a port that no longer
// answers.
void TestEntityGoogleMap::cleanup() {
    m_window.reset();
    // Objects given to deleteLater() normally wait for an event loop. This runs those deletions
    // now, so no view lingers after its server is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_maps.reset();
    qunsetenv("NORVANE_MAPS_HOST");
    NorvaneConfig::reload();
}

// Keeps only GET requests whose path begins with "/maps", in the order of the server's list. Other
// requests an engine may send, such as one for a page icon, therefore do not disturb the counts
// and the first() and last() checks.
QList<QByteArray> TestEntityGoogleMap::mapRequests() const {
    QList<QByteArray> targets;
    for (const ReceivedRequest& request : m_maps->requests()) {
        if (request.method == "GET" && request.path.startsWith("/maps"))
            targets.append(request.path);
    }
    return targets;
}

// Gives the success flag of the first load that finishes after the call, and false for a null view
// or a timeout. The spy sees only signals sent after it is made, so call this straight after the
// view is created, before anything else runs the event loop.
bool TestEntityGoogleMap::waitForLoad(QWidget* view) {
    if (!view)
        return false;
    // The signal is named as text because the view is known here only as a QWidget. The name is
    // looked up at run time, so a view class without loadFinished(bool) fails here rather than
    // when building.
    QSignalSpy finished(view, SIGNAL(loadFinished(bool)));
    if (!finished.wait(kLoadLimitMs))
        return false;
    return finished.first().first().toBool();
}

// Does nothing unless the directory variable is set, so ordinary runs write no files. A failed
// save marks the case as failed, but QVERIFY returns only from this helper and the caller goes on.
// The wait for the drawn page ignores its result: after the limit the picture is taken anyway.
void TestEntityGoogleMap::saveScreenshot(QWidget* widget, const QString& name, QWidget* mapView) {
    const QString directory = qEnvironmentVariable("NORVANE_SCREENSHOT_DIR");
    if (directory.isEmpty())
        return;
    // The page draws after its load (until then the view is blank).
    if (mapView)
        (void)QTest::qWaitFor([mapView] { return TestSupport::showsMoreThanOneColour(mapView); }, kLoadLimitMs);
    QDir().mkpath(directory);
    QVERIFY(widget->grab().save(QDir(directory).filePath(name)));
}

void TestEntityGoogleMap::buildEntityMapAddress_data() {
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<QString>("address");

    // The empty part drops out, "rua augusta" repeats the first part when case is ignored, and "
    // Lisboa  " is trimmed before the join, which leaves two parts joined by a comma and a blank.
    QTest::newRow("a street, an empty part, the street in lower case and a town with blanks")
        << QStringList{"Rua Augusta", "", "rua augusta", "  Lisboa  "} << "Rua Augusta, Lisboa";
    // Nine parts give six: the second and third "Lisboa" and the later "LISBOA" all repeat the
    // fourth part. Repeats are found anywhere in the list, not just next to each other, as the
    // postal code stands between them.
    QTest::newRow("all nine parts in their order")
        << QStringList{"Rua do Sol", "5",        "2.º Esq.", "Lisboa",  "Lisboa",
                       "Lisboa",     "1100-001", "LISBOA",   "Portugal"}
        << "Rua do Sol, 5, 2.º Esq., Lisboa, 1100-001, Portugal";
    QTest::newRow("the first spelling of a repeated part is kept")
        << QStringList{"PORTO", "Porto", "porto"} << "PORTO";
    QTest::newRow("accented letters compare ignoring case")
        << QStringList{"Évora", "ÉVORA", "évora"} << "Évora";
    QTest::newRow("blanks inside a part are kept") << QStringList{" Rua  da  Prata "} << "Rua  da  Prata";
    QTest::newRow("only blank parts give an empty address") << QStringList{"", "  ", "\t"} << "";
    QTest::newRow("no parts give an empty address") << QStringList{} << "";
}

void TestEntityGoogleMap::buildEntityMapAddress() {
    QFETCH(QStringList, parts);
    QFETCH(QString, address);
    QCOMPARE(EntityMapUtils::buildEntityMapAddress(parts), address);
}

void TestEntityGoogleMap::mapsAddress_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("query");

    // The address's own ampersand becomes %26, so it cannot be taken for the one that separates q
    // from output. Blanks become plus signs and the comma %2C.
    QTest::newRow("an ampersand stays inside q") << "Rua A & B, Lisboa"
                                                 << "q=Rua+A+%26+B%2C+Lisboa&output=embed";
    QTest::newRow("the address is trimmed") << "  Praça do Comércio  "
                                            << "q=Pra%C3%A7a+do+Com%C3%A9rcio&output=embed";
    // A plus in the address is sent as %2B, since a bare plus already means a blank; the hash sign
    // becomes %23, which keeps it from starting a URL fragment.
    QTest::newRow("delimiters and markup are escaped") << "\"><b>#1?x=y+z"
                                                       << "q=%22%3E%3Cb%3E%231%3Fx%3Dy%2Bz&output=embed";
}

void TestEntityGoogleMap::mapsAddress() {
    QFETCH(QString, address);
    QFETCH(QString, query);
    // This host is never contacted: the case only builds a URL and compares its text.
    useMapsHost(QStringLiteral("maps.exemplo.pt"));
    const QUrl uri = EntityMapUtils::entityGoogleMapsUri(address);
    QCOMPARE(uri.toString(QUrl::FullyEncoded), QStringLiteral("https://maps.exemplo.pt/maps?") + query);
    // A reader of the query gets the trimmed address back.
    QCOMPARE(QUrlQuery(uri).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).replace(u'+', u' '),
             address.trimmed().replace(u'+', u' '));
}

void TestEntityGoogleMap::mapsHostSetting_data() {
    QTest::addColumn<bool>("set");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("host");

    // Unset and blank are separate cases: without the variable the value compiled into the build
    // applies, while a variable holding only blanks selects the public host. A host with a port is
    // trimmed and otherwise kept.
    QTest::newRow("not set: the host of the build") << false << "" << NORVANE_BUILD_MAPS_HOST;
    QTest::newRow("a host with a port") << true << " 127.0.0.1:8443 "
                                        << "127.0.0.1:8443";
    QTest::newRow("blank: the public service") << true << "  "
                                               << "maps.google.com";
}

void TestEntityGoogleMap::mapsHostSetting() {
    QFETCH(bool, set);
    QFETCH(QString, value);
    QFETCH(QString, host);
    if (set)
        useMapsHost(value);
    else {
        // Removes the variable altogether, because setting it to an empty text would test the
        // blank case instead.
        qunsetenv("NORVANE_MAPS_HOST");
        NorvaneConfig::reload();
    }
    QCOMPARE(NorvaneConfig::mapsHost(), host);
    QCOMPARE(EntityMapUtils::entityGoogleMapsUri(QStringLiteral("Lisboa")).toString(QUrl::FullyEncoded),
             QStringLiteral("https://%1/maps?q=Lisboa&output=embed").arg(host));
}

void TestEntityGoogleMap::mapPage_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("source");  // the iframe's src as written in the page

    // Two encodings lie on top of each other. The URL is encoded first, so the address's ampersand
    // is %26 and needs no more; then the finished URL is escaped for HTML, which turns the
    // separator into &amp; and each slash into &#47;.
    QTest::newRow("the encoded address and the host, HTML-escaped")
        << "Rua A & B, Lisboa"
        << "https:&#47;&#47;maps.exemplo.pt&#47;maps?q=Rua+A+%26+B%2C+Lisboa&amp;output=embed";
    QTest::newRow("markup in the address cannot leave the attribute")
        << "\"><script>alert('x')</script>"
        << "https:&#47;&#47;maps.exemplo.pt&#47;maps?q=%22%3E%3Cscript%3Ealert%28%27x%27%29%3C%2Fscript%3E"
           "&amp;output=embed";
}

void TestEntityGoogleMap::mapPage() {
    QFETCH(QString, address);
    QFETCH(QString, source);
    useMapsHost(QStringLiteral("maps.exemplo.pt"));
    const QString html = EntityMapUtils::entityMapHtml(address);
    QVERIFY(html.startsWith(QStringLiteral("<!DOCTYPE html>")));
    QVERIFY(html.contains(
        QStringLiteral("<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">")));
    QVERIFY(html.contains(QStringLiteral("<body style=\"margin:0\">")));
    // A single arg() call fills the one marker, so percent codes inside the source, such as %26,
    // are not taken for further markers. On failure the whole page is printed.
    QVERIFY2(html.contains(QStringLiteral("<iframe title=\"Morada da entidade\" src=\"%1\" "
                                          "style=\"border:0;width:100%;height:100vh\"></iframe>")
                               .arg(source)),
             qPrintable(html));
    QCOMPARE(html.count(QStringLiteral("<iframe")), 1);
    QVERIFY(!html.contains(QStringLiteral("<script")));

    // Each of the six special characters is replaced once, and the ampersands of the new entities
    // are not escaped again; "<" gives "&lt;", not "&amp;lt;".
    QCOMPARE(EntityMapUtils::escapeHtml(QStringLiteral("&<>\"'/a")),
             QStringLiteral("&amp;&lt;&gt;&quot;&#39;&#47;a"));
}

void TestEntityGoogleMap::blankAddressShowsTheNotice_data() {
    QTest::addColumn<QString>("address");
    QTest::newRow("empty") << "";
    QTest::newRow("blanks") << "   ";
    QTest::newRow("tabs and line breaks") << "\t\n ";
}

void TestEntityGoogleMap::blankAddressShowsTheNotice() {
    QFETCH(QString, address);
    auto* map = new EntityGoogleMap(address, m_window.get());
    map->resize(600, 300);
    map->show();
    // Checked through the accessor and again by object name, so a view that exists but is not
    // reported would also fail.
    QVERIFY(!map->mapView());
    QVERIFY(!map->findChild<QWidget*>(QStringLiteral("mapView")));
    auto* notice = map->findChild<QLabel*>(QStringLiteral("mapNotice"));
    QVERIFY(notice && notice->isVisible());
    QCOMPARE(notice->text(), QStringLiteral("Preencha a morada da entidade para apresentar o mapa."));
    QCOMPARE(notice->textFormat(), Qt::PlainText);
    QCOMPARE(notice->alignment(), Qt::AlignCenter);
    // No view, so nothing can load: what the panel left for the event loop runs first.
    TestSupport::settleEvents();
    QVERIFY(!map->mapView());
    QVERIFY(mapRequests().isEmpty());
    // One picture for the three data rows. The tag is a C string, so it is wrapped in a QByteArray
    // to compare text rather than pointers.
    if (QTest::currentDataTag() == QByteArray("blanks"))
        saveScreenshot(map, QStringLiteral("entity_map_blank.png"));
}

// The panel's page frames the maps service, which is asked for the trimmed address.
void TestEntityGoogleMap::mapLoadsFromTheMapsService() {
    auto* map = new EntityGoogleMap(QStringLiteral("  Rua A & B, Lisboa "), m_window.get());
    map->resize(860, 420);
    map->show();
    QCOMPARE(map->address(), QStringLiteral("Rua A & B, Lisboa"));
    QWidget* view = map->mapView();
    QVERIFY(view);
    QVERIFY(waitForLoad(view));
    // The page's load signal and the server's record of the framed request are separate events, so
    // the request gets its own wait before first() is read.
    QTRY_VERIFY_WITH_TIMEOUT(!mapRequests().isEmpty(), kLoadLimitMs);
    QCOMPARE(mapRequests().first(), QByteArray("/maps?q=Rua+A+%26+B%2C+Lisboa&output=embed"));
    // The host answered the panel's check, so the map stays.
    QTRY_VERIFY(!map->findChild<QSslSocket*>());
    // The same pointer as before the check means that the view was neither removed nor rebuilt
    // when the socket went away.
    QCOMPARE(map->mapView(), view);
    saveScreenshot(map, QStringLiteral("entity_map.png"), view);
}

void TestEntityGoogleMap::changingTheAddressReplacesTheView() {
    auto* map = new EntityGoogleMap(QStringLiteral("Rua Augusta, Lisboa"), m_window.get());
    map->resize(600, 300);
    map->show();
    // A QPointer turns null when its widget is destroyed, which is how the end of this case sees
    // that the old view is really gone.
    QPointer<QWidget> first = map->mapView();
    QVERIFY(waitForLoad(first));
    QTRY_COMPARE_WITH_TIMEOUT(mapRequests().size(), 1, kLoadLimitMs);

    // The same address with other blanks keeps the view and loads nothing.
    map->setAddress(QStringLiteral("  Rua Augusta, Lisboa  "));
    QCOMPARE(map->mapView(), first.data());

    map->setAddress(QStringLiteral("Avenida dos Aliados, Porto"));
    // Read straight after the address changes, with no event loop in between: the new view has to
    // exist by the time setAddress() returns, while the old one may be destroyed a little later.
    QWidget* second = map->mapView();
    QVERIFY(second && second != first);
    QVERIFY(waitForLoad(second));
    // Exactly two requests, one for each different address; a third would mean that the call with
    // only other blanks had loaded the map again.
    QTRY_COMPARE_WITH_TIMEOUT(mapRequests().size(), 2, kLoadLimitMs);
    QCOMPARE(mapRequests().last(), QByteArray("/maps?q=Avenida+dos+Aliados%2C+Porto&output=embed"));
    QTRY_VERIFY(!first);  // the old view is gone

    map->setAddress(QStringLiteral(" "));
    QVERIFY(!map->mapView());
    QVERIFY(map->findChild<QLabel*>(QStringLiteral("mapNotice")));
}

// A maps service that cannot be reached shows a short message instead of the engine's
// broken page; the next address is tried again.
void TestEntityGoogleMap::unreachableMapsServiceShowsAMessage_data() {
    QTest::addColumn<bool>("refused");
    QTest::newRow("the host refuses the connection") << true;
    QTest::newRow("the host's certificate is not trusted") << false;
}

void TestEntityGoogleMap::unreachableMapsServiceShowsAMessage() {
    QFETCH(bool, refused);
    // Declared before the server and outside the branch, so both last through the waits below and
    // the directory is removed only after the server is destroyed.
    QTemporaryDir directory;
    StandInBackOffice untrusted;
    if (refused) {
        // Counts on nothing listening on port 1 of the local machine, so the connection is refused
        // without a second server.
        useMapsHost(QStringLiteral("127.0.0.1:1"));
    } else {
        // This certificate is made separately and is not the one installed in initTestCase(), so
        // the server answers but its TLS handshake is turned down.
        const TestCertificate other = TestCertificate::create(directory.path());
        QVERIFY(other.isValid());
        QVERIFY(untrusted.listen(other));
        useMapsHost(QStringLiteral("127.0.0.1:%1").arg(untrusted.port()));
    }
    auto* map = new EntityGoogleMap(QStringLiteral("Rua Augusta, Lisboa"), m_window.get());
    map->resize(600, 300);
    map->show();
    // The address is not blank, so the view can only disappear because the service was found
    // unreachable.
    QTRY_VERIFY_WITH_TIMEOUT(!map->mapView(), kLoadLimitMs);
    auto* message = map->findChild<QLabel*>(QStringLiteral("mapFailure"));
    QVERIFY(message);
    QTRY_VERIFY(message->isVisible());
    QCOMPARE(message->text(), QStringLiteral("Não foi possível carregar o mapa."));
    QCOMPARE(message->textFormat(), Qt::PlainText);
    QVERIFY(!map->findChild<QWidget*>(QStringLiteral("mapView")));
    if (refused)
        saveScreenshot(map, QStringLiteral("entity_map_unreachable.png"));

    // With the service back, another address shows its map.
    useMapsHost(QStringLiteral("127.0.0.1:%1").arg(m_maps->port()));
    // It must be a different address: setting the present one again changes nothing, as
    // changingTheAddressReplacesTheView() shows. The host set just before is picked up when the
    // new URL is built.
    map->setAddress(QStringLiteral("Avenida dos Aliados, Porto"));
    QVERIFY(map->mapView());
    QVERIFY(waitForLoad(map->mapView()));
    // Once the socket is gone the reachability check is over, so the view tested on the next line
    // has come through it.
    QTRY_VERIFY(!map->findChild<QSslSocket*>());
    QVERIFY(map->mapView());
    QTRY_VERIFY(!map->findChild<QLabel*>(QStringLiteral("mapFailure")));
}

// The workspace's read-only view of an entity shows the map of its address.
void TestEntityGoogleMap::entityRecordShowsItsMap_data() {
    QTest::addColumn<Row>("record");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("shown");

    // The later "LISBOA" repeats the trimmed "Lisboa" and is dropped, while Codigo and Nome are
    // not address parts and do not appear.
    QTest::newRow("the address parts in their order, repeats left out")
        << Row{{"Codigo", "C0001"},           {"Nome", "Ana Silva"},
               {"Morada1", "Rua do Sol"},     {"Numero", "5"},
               {"Localidade", " Lisboa "},    {"Municipio", "LISBOA"},
               {"Codigo_Postal", "1100-001"}, {"Pais", "PT"}}
        << "Rua do Sol, 5, Lisboa, 1100-001, PT"
        << "Rua do Sol, 5, Lisboa, 1100-001, PT";
    QTest::newRow("a one-line Morada")
        << Row{{"Codigo", "C0002"}, {"Morada", "Rua Augusta 10, Lisboa"}} << "Rua Augusta 10, Lisboa"
        << "Rua Augusta 10, Lisboa";
    // The map gets an empty address, but the label above it carries its own text, so the two
    // expected values differ only in this row.
    QTest::newRow("no address: the notice") << Row{{"Codigo", "C0003"}, {"Nome", "Sem Morada"}} << ""
                                            << "Morada não preenchida";
}

void TestEntityGoogleMap::entityRecordShowsItsMap() {
    QFETCH(Row, record);
    QFETCH(QString, address);
    QFETCH(QString, shown);

    WorkspaceRecordRequest request;
    request.kind = WorkspaceRecordKind::Entity;
    request.record = record;
    request.key = QStringLiteral("entity-form-") + record.value(u"Codigo");
    request.title = QStringLiteral("Entidade ") + record.value(u"Codigo");
    QWidget* form = workspaceGenericRecordForm(request);
    // The form comes without a parent here, and this makes the window its owner. Changing the
    // parent hides a widget, so show() has to follow.
    form->setParent(m_window.get());
    form->resize(m_window->size());
    form->show();
    auto* map = form->findChild<EntityGoogleMap*>(QStringLiteral("recordMap"));
    QVERIFY(map);
    QCOMPARE(map->address(), address);
    QCOMPARE(map->height(), 420);
    QCOMPARE(form->findChild<QLabel*>(QStringLiteral("recordMapAddress"))->text(), shown);
    // Ties the two together in both directions: a view for an address, and none without one.
    QCOMPARE(map->mapView() != nullptr, !address.isEmpty());
    // An entity has no print button.
    QVERIFY(!form->findChild<QWidget*>(QStringLiteral("recordPrint")));
    if (!address.isEmpty()) {
        QVERIFY(waitForLoad(map->mapView()));
        if (QTest::currentDataTag() == QByteArray("the address parts in their order, repeats left out"))
            saveScreenshot(form, QStringLiteral("workspace_entity_map.png"), map->mapView());
    }
}

// Supplies main() and runs the private slots in the order of their declaration. The include after
// it brings in the meta-object code, needed here because the Q_OBJECT class is defined in a source
// file.
QTEST_MAIN(TestEntityGoogleMap)
#include "tst_entity_google_map.moc"
