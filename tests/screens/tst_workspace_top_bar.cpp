#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <memory>

#include "pos/models/locale/pos_locale_controller.h"
#include "screen_test_support.h"
#include "screens/workspace/workspace_modules.h"
#include "screens/workspace_drawer.h"
#include "screens/workspace_screen.h"
#include "screens/workspace_top_bar.h"
#include "services/norvane_service.h"
#include "stand_in_back_office.h"
#include "stand_in_erp_actions.h"
#include "test_certificate.h"
#include "trusted_test_certificate.h"
#include "widgets/norvane_theme.h"
#include "widgets/page_stack.h"

namespace {

// The controls of the bar that the user sees: its buttons and texts, not the rows that
// hold them.
QList<QWidget*> visibleControls(QWidget* bar) {
    QList<QWidget*> controls;
    for (QWidget* widget : bar->findChildren<QWidget*>()) {
        if ((qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLabel*>(widget)) && widget->isVisible())
            controls.append(widget);
    }
    return controls;
}

QRect geometryIn(QWidget* widget, QWidget* ancestor) {
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

QString describe(QWidget* widget, QWidget* bar) {
    QString text = widget->objectName();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        text += QStringLiteral(" \"%1\"").arg(button->text());
    const QRect box = geometryIn(widget, bar);
    return text + QStringLiteral(" at %1,%2 %3x%4").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height());
}

}  // namespace

class TestWorkspaceTopBar : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void controlsNeverOverlap_data();
    void controlsNeverOverlap();

private:
    // Shows the workspace of a company whose name is `company`, in a window `width` wide,
    // and waits for its first load.
    WorkspaceScreen* showWorkspace(int width, const QString& company);

    QTemporaryDir m_dir;
    TestCertificate m_certificate;
    std::unique_ptr<StandInBackOffice> m_backOffice;
    std::unique_ptr<NorvaneService> m_service;
    std::unique_ptr<QWidget> m_window;
};

void TestWorkspaceTopBar::initTestCase() {
    NorvaneTheme::apply(*qApp);
    TestSupport::trustTestCertificate(m_dir, m_certificate);
}

void TestWorkspaceTopBar::init() {
    m_backOffice = std::make_unique<StandInBackOffice>();
    installErpDemoActions(*m_backOffice);
    QVERIFY(m_backOffice->listen(m_certificate));
    m_service = std::make_unique<NorvaneService>();
    m_service->endpoint = m_backOffice->endpoint();
}

void TestWorkspaceTopBar::cleanup() {
    m_window.reset();
    m_service.reset();
    // Coroutines still waiting on the window or on the closed service end on the next turns
    // of the event loop, which run here.
    TestSupport::settleEvents();
    m_backOffice.reset();
    PosLocaleController::followDevice();
}

WorkspaceScreen* TestWorkspaceTopBar::showWorkspace(int width, const QString& company) {
    const NorvaneSession solo = TestSupport::soloSession(*m_backOffice);
    const NorvaneSession session(solo.sessionId(), solo.company(), company, solo.user(), solo.languageCode(),
                                 Row{});
    m_window = std::make_unique<QWidget>();
    PageStack* stack = TestSupport::addPageStack(m_window.get());
    auto* workspace = new WorkspaceScreen(m_service.get(), session);
    QSignalSpy loaded(workspace, &WorkspaceScreen::loadFinished);
    stack->addWidget(workspace);
    m_window->resize(width, 720);
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()) || !(loaded.count() > 0 || loaded.wait(10000)))
        return nullptr;
    return workspace;
}

void TestWorkspaceTopBar::controlsNeverOverlap_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("module");
    QTest::addColumn<QString>("company");
    QTest::addColumn<bool>("textButtons");     // "TPV" and "IA" with their labels
    QTest::addColumn<bool>("shortcutLabels");  // "Início", "Agenda", "Kanban" with theirs
    QTest::addColumn<bool>("titleWhole");      // the module title shown whole
    QTest::addColumn<bool>("namesWhole");      // the company shown whole, up to its limit

    const QString shortName = QStringLiteral("Demo");
    const QString longName = QStringLiteral("Empresa de Demonstração Comercial e Industrial do Norte, Lda.");
    const int home = WorkspaceModules::home, entities = WorkspaceModules::entities;
    QTest::newRow("1280 px") << 1280 << home << shortName << true << true << true << true;
    QTest::newRow("1280 px, a long company name") << 1280 << home << longName << true << true << true << true;
    QTest::newRow("1280 px, Clientes/Fornecedores, a long company name")
        << 1280 << entities << longName << true << true << true << true;
    QTest::newRow("960 px") << 960 << home << shortName << true << true << true << true;
    QTest::newRow("960 px, a long company name") << 960 << home << longName << true << true << true << false;
    QTest::newRow("960 px, Clientes/Fornecedores, a long company name")
        << 960 << entities << longName << true << true << true << false;
    QTest::newRow("700 px") << 700 << home << shortName << true << false << true << true;
    QTest::newRow("700 px, a long company name") << 700 << home << longName << true << false << true << false;
    QTest::newRow("700 px, Clientes/Fornecedores, a long company name")
        << 700 << entities << longName << true << false << false << false;
    QTest::newRow("560 px: icon buttons") << 560 << home << longName << false << false << true << false;
}

// However wide the window, every control of the bar stands whole in its own place: none
// covers another, none is cut by the bar's edge or by a row it sits in, and a button that
// shows a label shows all of it. Shortcuts without room for their labels keep them as
// tooltips.
void TestWorkspaceTopBar::controlsNeverOverlap() {
    QFETCH(int, width);
    QFETCH(int, module);
    QFETCH(QString, company);
    QFETCH(bool, textButtons);
    QFETCH(bool, shortcutLabels);
    QFETCH(bool, titleWhole);
    QFETCH(bool, namesWhole);

    WorkspaceScreen* workspace = showWorkspace(width, company);
    QVERIFY(workspace);
    QCOMPARE(m_window->width(), width);
    auto* bar = workspace->findChild<WorkspaceTopBar*>(QStringLiteral("workspaceTopBar"));
    QVERIFY(bar);
    QVERIFY(bar->width() > 0);
    QTRY_VERIFY(!workspace->isLoading());
    if (module != WorkspaceModules::home) {
        QTest::mouseClick(workspace->findChild<QToolButton*>(QStringLiteral("menuButton")), Qt::LeftButton);
        auto* drawer = workspace->findChild<WorkspaceDrawer*>(QStringLiteral("drawer"));
        QTRY_VERIFY(drawer->isVisible());
        QTest::mouseClick(drawer->entry(module), Qt::LeftButton);
        QTRY_VERIFY(!drawer->isVisible());
        QTRY_VERIFY(!workspace->isLoading());
    }
    auto* title = bar->findChild<QLabel*>(QStringLiteral("moduleTitle"));
    QCOMPARE(title->text(), WorkspaceModules::module(module).label);

    QCOMPARE(bar->findChild<QWidget*>(QStringLiteral("posButton"))->isVisible(), textButtons);
    QCOMPARE(bar->findChild<QWidget*>(QStringLiteral("posIconButton"))->isVisible(), !textButtons);
    QCOMPARE(bar->shortcutLabelsShown(), shortcutLabels);
    const QList<WorkspaceModules::TopShortcut>& shortcuts = WorkspaceModules::topShortcuts();
    for (qsizetype i = 0; i < shortcuts.size(); ++i) {
        auto* text = bar->findChild<QPushButton*>(QStringLiteral("shortcut%1").arg(i));
        auto* icon = bar->findChild<QToolButton*>(QStringLiteral("shortcutIcon%1").arg(i));
        QCOMPARE(text->isVisible(), shortcutLabels);
        QCOMPARE(icon->isVisible(), !shortcutLabels);
        QCOMPARE(text->text(), shortcuts.at(i).label);
        QCOMPARE(icon->toolTip(), shortcuts.at(i).label);
    }

    // The title stands whole while the names keep some room; both are cut only when short
    // of room, and both still show more than an ellipsis then.
    QCOMPARE(title->width() >= title->sizeHint().width(), titleWhole);
    auto* companyName = bar->findChild<QLabel*>(QStringLiteral("companyName"));
    const int wholeName = std::min(companyName->sizeHint().width(), int(WorkspaceTopBar::maxNameWidth));
    QCOMPARE(companyName->width() >= wholeName, namesWhole);
    for (QLabel* text : {title, companyName}) {
        const int someLetters = text->fontMetrics().horizontalAdvance(text->text().left(3) + u'…');
        QVERIFY2(text->width() >= std::min(someLetters, text->sizeHint().width()), qPrintable(describe(text, bar)));
    }

    const QList<QWidget*> controls = visibleControls(bar);
    // Title, "TPV", "IA", three shortcuts, company, user, refresh, "Sair".
    QCOMPARE(controls.size(), 10);
    for (QWidget* control : controls) {
        const QRect box = geometryIn(control, bar);
        QVERIFY2(bar->rect().contains(box), qPrintable(describe(control, bar)));
        // Nothing that holds it (a row scrolled sideways, say) cuts it.
        QVERIFY2(control->visibleRegion() == QRegion(control->rect()), qPrintable(describe(control, bar)));
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(describe(control, bar)));
        QVERIFY2(box.width() > 0 && box.height() > 0, qPrintable(describe(control, bar)));
    }
    for (qsizetype i = 0; i < controls.size(); ++i) {
        for (qsizetype j = i + 1; j < controls.size(); ++j) {
            const QRect a = geometryIn(controls.at(i), bar);
            const QRect b = geometryIn(controls.at(j), bar);
            QVERIFY2(!a.intersects(b), qPrintable(describe(controls.at(i), bar) + QStringLiteral(" and ") +
                                                  describe(controls.at(j), bar)));
        }
    }

    QVERIFY(TestSupport::saveScreenshot(bar, QStringLiteral("workspace-top-bar-%1-%2-%3.png")
                                                 .arg(width)
                                                 .arg(module)
                                                 .arg(company == u"Demo" ? QStringLiteral("short")
                                                                         : QStringLiteral("long"))));
}

QTEST_MAIN(TestWorkspaceTopBar)
#include "tst_workspace_top_bar.moc"
