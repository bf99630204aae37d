#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTest>
#include <memory>
#include <optional>
#include <stdexcept>

#include "screens/workspace/workspace_module_page.h"
#include "screens/workspace/workspace_page_host.h"
#include "services/norvane_error_text.h"
#include "services/norvane_service.h"

// The one step every open of a tapped row takes, driven without a back office: the read
// is a task the test completes when it chooses, so that what happens meanwhile (a module
// change, the page going) is certain.

namespace {

// Completes the reads waiting on it.
class Gate : public QObject {
    Q_OBJECT

signals:
    void opened();
};

// A read that waits for the gate, then gives `record` or fails (`failure`: "", "other").
QCoro::Task<std::optional<Row>> gatedRead(Gate* gate, std::optional<Row> record, QString failure) {
    co_await qCoro(gate, &Gate::opened);
    if (failure == u"other")
        throw std::runtime_error("leitura interrompida");
    co_return record;
}

// The shell as far as the step needs it: the selected module and the messages shown.
class Host : public WorkspacePageHost {
public:
    int module = 2;
    QStringList messages;

    QPointer<NorvaneService> pageService() const override { return {}; }
    NorvaneSession pageSession() const override { return {}; }
    QWidget* pageWidget() override { return nullptr; }
    int selectedModule() const override { return module; }
    void startListLoad() override {}
    QCoro::Task<void> reloadList() override { co_return; }
    void clearList() override {}
    void settleWithoutList() override {}
    void refreshPage() override {}
    void scrollPageToTop() override {}
    void showPageMessage(const QString& text) override { messages.append(text); }
    void openAssistant() override {}
};

class Page : public WorkspaceModulePage {
public:
    using WorkspaceModulePage::WorkspaceModulePage;
    using WorkspaceModulePage::openRead;

    QList<Row> shown;
};

}  // namespace

Q_DECLARE_METATYPE(Row)

class TestWorkspaceModulePage : public QObject {
    Q_OBJECT

private slots:
    void openRead_data();
    void openRead();
};

void TestWorkspaceModulePage::openRead_data() {
    QTest::addColumn<bool>("hasRecord");     // the read gives a record
    QTest::addColumn<QString>("failure");    // "", "other"
    QTest::addColumn<QString>("meanwhile");  // "", "module" (the user chose another), "page" (gone)
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("shownFailure");

    QTest::newRow("the record opens in the module it was read for") << true << "" << "" << true << false;
    QTest::newRow("a read without a record opens nothing") << false << "" << "" << false << false;
    QTest::newRow("a record read while the user changed module is dropped")
        << true << "" << "module" << false << false;
    QTest::newRow("a record read after the page went is dropped") << true << "" << "page" << false << false;
    QTest::newRow("a failure outside the back office opens nothing and is shown")
        << true << "other" << "" << false << true;
    QTest::newRow("a failure in a module left meanwhile is not shown there")
        << true << "other" << "module" << false << false;
    QTest::newRow("a failure after the page went is shown nowhere") << true << "other" << "page" << false << false;
}

void TestWorkspaceModulePage::openRead() {
    QFETCH(bool, hasRecord);
    QFETCH(QString, failure);
    QFETCH(QString, meanwhile);
    QFETCH(bool, opens);
    QFETCH(bool, shownFailure);

    Host host;
    Gate gate;
    auto page = std::make_unique<Page>(host);
    const Row record{{QStringLiteral("Codigo"), QStringLiteral("C0001")}};
    Page* const raw = page.get();
    QCoro::Task<void> step =
        raw->openRead(gatedRead(&gate, hasRecord ? std::optional<Row>(record) : std::nullopt, failure),
                      [raw](const Row& row) { raw->shown.append(row); });
    QVERIFY(raw->shown.isEmpty());

    if (meanwhile == u"module")
        host.module = 6;
    else if (meanwhile == u"page")
        page.reset();
    emit gate.opened();
    QTRY_VERIFY(step.isReady());

    if (page)
        QCOMPARE(page->shown, opens ? QList<Row>{record} : QList<Row>{});
    QCOMPARE(host.messages.size(), shownFailure ? 1 : 0);
    if (shownFailure)
        QCOMPARE(host.messages.first(),
                 NorvaneErrorText::forDisplay(std::make_exception_ptr(std::runtime_error("leitura interrompida"))));
}

QTEST_MAIN(TestWorkspaceModulePage)
#include "tst_workspace_module_page.moc"
