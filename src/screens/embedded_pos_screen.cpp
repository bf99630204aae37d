/*
 * Keeps the till behind a small set of views. A load of the device configuration sets m_view to
 * failed, denied or till, and build() then brings the matching widget of the stack to the front.
 * The constructor puts up the loading, failed and denied views, registers the expiry handler and
 * starts the first load; the retry button and the return from the configuration page start another
 * through reloadConfig(). Loads are asynchronous, so they carry a generation number, and an
 * outdated one leaves the page as it is. The back button, the till and an expired session all
 * leave through finish(), which m_finished lets run once.
 */
#include "screens/embedded_pos_screen.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "pos/models/locale/pos_locale_controller.h"
#include "pos/screen/classic/classic_workspace.h"
#include "pos/screen/config/config_screen.h"
#include "pos/screen/customers/pos_entity_search_screen.h"
#include "pos/screen/documents/pos_documents_menu.h"
#include "pos/services/config/config_service.h"
#include "pos/services/session/pos_access_policy.h"
#include "pos/services/session/pos_session_navigation.h"
#include "pos/services/speech/pos_speech_engine.h"
#include "pos/services/texts/pos_text.h"
#include "screens/config_page.h"
#include "widgets/busy_indicator.h"
#include "widgets/norvane_theme.h"
#include "widgets/page_stack.h"
#include "widgets/page_top_bar.h"
#include "widgets/widget_await.h"
#include "widgets/workspace_icons.h"

namespace {

// A task that is already complete, so that the till's configure callback has something to return
// when the page is gone.
QCoro::Task<void> nothing() { co_return; }

// How far `widget` lies below `ancestor` through its parents, windows included; -1 when
// it does not.
int depthBelow(const QWidget* widget, const QWidget* ancestor) {
    // The widget itself counts 0, its child 1, and a dialog opened from a dialog of the page 2.
    // QWidget::isAncestorOf would not do here, as it stops at window boundaries and a dialog is a
    // window.
    int depth = 0;
    for (const QWidget* w = widget; w; w = w->parentWidget(), ++depth) {
        if (w == ancestor)
            return depth;
    }
    return -1;
}

}  // namespace

EmbeddedPosScreen::EmbeddedPosScreen(NorvaneSession session, QUrl address, QWidget* parent)
    : EmbeddedPosScreen(std::move(session), std::move(address), std::shared_ptr<PosSpeechEngine>{}, parent) {}

// m_data is built from the members, not from the parameters, which have been moved from by then.
// This relies on m_session and m_address being declared before m_data in the class.
EmbeddedPosScreen::EmbeddedPosScreen(NorvaneSession session, QUrl address,
                                     std::shared_ptr<PosSpeechEngine> speechEngine, QWidget* parent)
    : QWidget(parent),
      m_session(std::move(session)),
      m_address(std::move(address)),
      m_speechEngine(std::move(speechEngine)),
      m_data(posDataFromSession(m_session, m_address)) {
    setObjectName(QStringLiteral("posPage"));
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QWidget* bar = PageTopBar::build(QStringLiteral("Voltar ao Norvane"), title(), &m_back, this);
    bar->layout()->addWidget(PosDocumentsMenu::button(this, m_data, bar));
    layout->addWidget(bar);
    m_back->setObjectName(QStringLiteral("pageBack"));
    connect(m_back, &QToolButton::clicked, this, [this] { finish(); });
    // The customer search, opened from here until the till opens it itself.
    auto* customers = new QToolButton(m_back->parentWidget());
    customers->setObjectName(QStringLiteral("posCustomers"));
    customers->setText(PosText::of().ui(QStringLiteral("entity")));
    m_back->parentWidget()->layout()->addWidget(customers);
    connect(customers, &QToolButton::clicked, this,
            [this] { PosEntitySearchScreen::choose(QPointer<QWidget>(this), m_data); });

    // The stack gets its three fixed views here; the till joins it in build(), when a load first
    // calls for one.
    m_body = new QStackedWidget(this);
    m_body->setObjectName(QStringLiteral("posBody"));
    layout->addWidget(m_body, 1);

    m_loadingView = new QWidget(m_body);
    m_loadingView->setObjectName(QStringLiteral("posLoading"));
    auto* loadingLayout = new QVBoxLayout(m_loadingView);
    loadingLayout->addStretch();
    loadingLayout->addWidget(new BusyIndicator(m_loadingView, 36), 0, Qt::AlignHCenter);
    loadingLayout->addStretch();
    m_body->addWidget(m_loadingView);

    m_failedView = new QWidget(m_body);
    m_failedView->setObjectName(QStringLiteral("posFailed"));
    auto* failedLayout = new QVBoxLayout(m_failedView);
    failedLayout->setSpacing(16);
    failedLayout->addStretch();
    m_failedText = new QLabel(QStringLiteral("Não foi possível ler a configuração do POS."), m_failedView);
    m_failedText->setObjectName(QStringLiteral("posConfigError"));
    m_failedText->setTextFormat(Qt::PlainText);
    m_failedText->setAlignment(Qt::AlignCenter);
    m_failedText->setWordWrap(true);
    failedLayout->addWidget(m_failedText);
    m_retry = new QPushButton(QStringLiteral("Tentar novamente"), m_failedView);
    m_retry->setObjectName(QStringLiteral("posRetry"));
    m_retry->setProperty("variant", QStringLiteral("outlined"));
    connect(m_retry, &QPushButton::clicked, this, &EmbeddedPosScreen::reloadConfig);
    failedLayout->addWidget(m_retry, 0, Qt::AlignHCenter);
    failedLayout->addStretch();
    m_body->addWidget(m_failedView);

    m_deniedText = new QLabel(m_body);
    m_deniedText->setObjectName(QStringLiteral("posAccessDenied"));
    m_deniedText->setTextFormat(Qt::PlainText);
    m_deniedText->setAlignment(Qt::AlignCenter);
    m_deniedText->setWordWrap(true);
    m_body->addWidget(m_deniedText);

    connect(PosLocaleController::instance(), &PosLocaleController::configuredCodeChanged, this,
            &EmbeddedPosScreen::retranslate);

    // This page is the one an expired session closes, until a later page takes its place.
    QPointer<EmbeddedPosScreen> self(this);
    // The handler holds a QPointer rather than `this`, so a call that comes after the page was
    // destroyed finds null and does nothing. The token is kept for finish() and the destructor,
    // which hand it back to take this registration away.
    m_handlerToken = PosSessionNavigation::setExpiredHandler([self] { return expiredHandler(self); });

    retranslate();
    reloadConfig();
}

// Covers a page that is destroyed without finish(), for instance together with its parent.
EmbeddedPosScreen::~EmbeddedPosScreen() { PosSessionNavigation::clearExpiredHandler(m_handlerToken); }

ClassicWorkspace* EmbeddedPosScreen::till() const { return m_till; }

QString EmbeddedPosScreen::title() const { return QStringLiteral("POS · ") + m_session.companyDescription(); }

void EmbeddedPosScreen::finish(std::optional<bool> result) {
    if (m_finished)
        return;
    // Set before the signal and closePage(), so that a slot calling finish() again returns at
    // once. The result is stored before the signal too, because slots read it through result().
    m_finished = true;
    m_result = result;
    ++m_configGeneration;  // a load still under way is dropped
    PosSessionNavigation::clearExpiredHandler(m_handlerToken);
    emit finished();
    PageStack::closePage(this);
}

void EmbeddedPosScreen::reloadConfig() {
    if (m_finished)
        return;
    m_view = View::loading;
    m_body->setCurrentWidget(m_loadingView);
    // The first load runs as generation 1. If a retry starts number 2 while 1 is still waiting,
    // load 1 comes back, finds 1 != 2 and stops, so a slow old answer can't overwrite a newer one.
    loadConfig(++m_configGeneration);
}

QCoro::Task<void> EmbeddedPosScreen::loadConfig(quint64 generation) {
    QPointer<EmbeddedPosScreen> self(this);
    bool failed = false;
    std::optional<AppConfig> config;
    try {
        QCoro::Task<std::optional<AppConfig>> loading = ConfigService::load();
        config = co_await loading;
    } catch (...) {
        // The store could not be read: the page offers to try again.
        failed = true;
    }
    // A page that has closed, or a load that a newer one replaced, changes nothing.
    if (!self || generation != m_configGeneration)
        co_return;
    if (failed) {
        // Forgets the configuration of an earlier load, so config() does not report it beside the
        // error view. The till, if there is one, stays in the stack.
        m_config.reset();
        m_view = View::failed;
    } else {
        // Must come before the move below, which empties `config`, and before build(), so that a
        // new till is constructed with the language already set.
        applyLanguage(config);
        m_config = std::move(config);
        // Access is judged after a successful load only: when the load fails, a user without
        // access sees the error view, not the refusal.
        m_view = PosAccessPolicy::allows(m_data.userLevel, m_data.posFlag) ? View::till : View::denied;
    }
    build();
    emit configLoaded();
}

// A locale made only of blanks counts as none: "  " trims to an empty text, so the session's
// language code is used, just as when no configuration is stored.
void EmbeddedPosScreen::applyLanguage(const std::optional<AppConfig>& config) const {
    // The device's chosen language wins; without one the POS speaks the session's.
    if (config && !config->speechLocale.trimmed().isEmpty())
        PosLocaleController::useConfiguredCode(config->speechLocale);
    else
        PosLocaleController::useAccessLanguageCode(m_data.languageCode);
}

void EmbeddedPosScreen::build() {
    switch (m_view) {
        case View::loading:
            m_body->setCurrentWidget(m_loadingView);
            return;
        case View::failed:
            m_body->setCurrentWidget(m_failedView);
            return;
        case View::denied:
            retranslate();
            m_body->setCurrentWidget(m_deniedText);
            return;
        case View::till:
            break;
    }
    // A device with nothing stored gets the restaurante till.
    const PosTerminal kind = m_config ? m_config->terminal : PosTerminal::restaurante;
    if (m_till && m_till->key() != kind) {
        // Another kind of terminal starts a till of its own, with nothing of the old one.
        m_body->removeWidget(m_till);
        // removeWidget() takes the till out of the stack but leaves it a child of m_body, so it
        // has to be hidden and deleted here. The deletion is deferred because a load that finishes
        // without suspending would run this inside the till's own configure call.
        m_till->hide();
        m_till->deleteLater();
        // The QPointer clears itself only when the object is really destroyed, which is later.
        // Without this line the test below would still see the old till and build no new one.
        m_till = nullptr;
    }
    // When the kind is unchanged, the existing till is shown again after a reload and keeps its
    // state.
    if (!m_till) {
        QPointer<EmbeddedPosScreen> self(this);
        auto leave = [self] {
            if (self)
                self->finish();
        };
        auto configure = [self]() -> QCoro::Task<void> { return self ? self->configure() : nothing(); };
        m_till = new ClassicWorkspace(kind, m_data, kind, leave, configure, m_body);
        // Changes the family on a copy of the till's font, so its size and weight stay as they
        // were.
        QFont font = m_till->font();
        font.setFamily(QStringLiteral("Roboto"));
        m_till->setFont(font);
        m_body->addWidget(m_till);
    }
    m_body->setCurrentWidget(m_till);
}

void EmbeddedPosScreen::retranslate() { m_deniedText->setText(PosText::of().posAccessDenied()); }

QCoro::Task<void> EmbeddedPosScreen::configure() {
    // A failure goes back to the till, which shows it in its error line.
    QPointer<EmbeddedPosScreen> self(this);
    QToolButton* back = nullptr;
    QWidget* page =
        ConfigPage::build(QStringLiteral("posConfigPage"), QStringLiteral("Voltar ao POS"),
                          PosText::of().ui(QStringLiteral("configuration")) + QStringLiteral(" · POS"),
                          new ConfigScreen(m_speechEngine), &back);
    // Renamed so that a lookup by name tells these widgets from the ones in this page's own bar.
    // The page built above must contain a label named pageTitle, since the pointer found is used
    // directly.
    back->setObjectName(QStringLiteral("configPageBack"));
    page->findChild<QLabel*>(QStringLiteral("pageTitle"))->setObjectName(QStringLiteral("configPageTitle"));

    QCoro::Task<void> shown = PageStack::show(QPointer<QWidget>(this), page);
    co_await shown;
    // The configuration may name another terminal kind and another language.
    if (self && !m_finished)
        reloadConfig();
}

// Static and with the pointer passed by value: the coroutine keeps its own copy and needs no live
// page to run.
QCoro::Task<void> EmbeddedPosScreen::expiredHandler(QPointer<EmbeddedPosScreen> page) {
    if (page)
        page->closeForExpiry();
    co_return;
}

void EmbeddedPosScreen::closeForExpiry() {
    if (m_finished)
        return;
    // What lies above this page: its own dialogs, and the pages pushed over it with theirs.
    QList<QWidget*> above{this};
    if (PageStack* stack = PageStack::of(this)) {
        // With this page at index 1 of 4, i takes 2 and 3. If indexOf gives -1, i starts at 0 and
        // the i > 0 test ends the loop before it can collect pages that are not above this one.
        for (int i = stack->indexOf(this) + 1; i > 0 && i < stack->count(); ++i)
            above.append(stack->widget(i));
    }
    QList<std::pair<int, QPointer<QDialog>>> dialogs;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (!dialog || !dialog->isVisible())
            continue;
        for (QWidget* owner : above) {
            const int depth = depthBelow(dialog, owner);
            if (depth >= 0) {
                dialogs.append({depth, dialog});
                // One owner is enough; going on could list the same dialog twice.
                break;
            }
        }
    }
    // The innermost first, as they were opened one over the other.
    std::stable_sort(dialogs.begin(), dialogs.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    // With a confirmation at depth 2 over a dialog at depth 1, the confirmation is rejected first.
    // Rejecting a dialog can run code that destroys others in the list, so the QPointer is tested
    // right before use.
    for (const auto& [depth, dialog] : dialogs) {
        if (dialog)
            dialog->reject();
    }
    PageStack::closePagesAbove(this);
    finish(true);
}
