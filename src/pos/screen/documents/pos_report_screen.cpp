/*
 * Loads one report at a time and shows it as a sheet, with chips to choose the report and buttons
 * to refresh or print it. A load marks the screen as busy, waits for the rows, rebuilds the sheet
 * and lets updateControls pick the loading, error or sheet view from m_loading and m_error. Loads
 * are numbered, so that an answer overtaken by a newer request is dropped. Printing works on its
 * own copy of the report and can therefore run while another one is being loaded.
 */
#include "pos/screen/documents/pos_report_screen.h"

#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <exception>

#include "pos/screen/documents/pos_document_screen_parts.h"
#include "pos/services/output/pos_report_service.h"
#include "pos/services/output/thermal_printer_service.h"
#include "pos/services/texts/pos_text.h"
#include "widgets/page_stack.h"
#include "widgets/page_top_bar.h"
#include "widgets/workspace_icons.h"

namespace {

// Plain text is forced because QLabel otherwise guesses the format, and a value that looks like
// markup would be rendered instead of shown as it is.
QLabel* label(const QString& text, QWidget* parent, const QString& style = {}) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    if (!style.isEmpty())
        l->setStyleSheet(style);
    return l;
}

// A name made only of spaces counts as missing: "  Loja  " gives "Loja", while "   " gives the
// company code. The sheet and the print both use this, so they carry the same heading.
QString companyOf(const GlobalData& data) {
    return data.companyName.trimmed().isEmpty() ? data.companyCode : data.companyName.trimmed();
}

}  // namespace

// The widgets must exist before the load starts, since load calls updateControls before its first
// wait.
PosReportScreen::PosReportScreen(GlobalData data, QWidget* parent) : QWidget(parent), m_data(std::move(data)) {
    setObjectName(QStringLiteral("reportScreen"));
    setAutoFillBackground(true);
    build();
    loadReport(QStringLiteral("1"));
}

PosReportScreen::~PosReportScreen() = default;

void PosReportScreen::build() {
    const PosText texts = PosText::of();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* bar = PageTopBar::build(QStringLiteral("Voltar ao POS"), texts.ui(QStringLiteral("reports")), &m_back, this);
    m_back->setObjectName(QStringLiteral("reportBack"));
    connect(m_back, &QToolButton::clicked, this, [this] { PageStack::closePage(this); });
    m_print = PosDocumentScreenParts::barButton(bar, WorkspaceIcon::Receipt, texts.ui(QStringLiteral("print")),
                                                QStringLiteral("reportPrint"), true);
    connect(m_print, &QToolButton::clicked, this, [this] { printCurrentReport(); });
    m_refresh = PosDocumentScreenParts::barButton(bar, WorkspaceIcon::Refresh, texts.ui(QStringLiteral("refresh")),
                                                  QStringLiteral("reportRefresh"), false);
    // Reads m_selectedId at the time of the click, so it reloads whichever report was chosen last.
    connect(m_refresh, &QToolButton::clicked, this, [this] { loadReport(m_selectedId); });
    layout->addWidget(bar);

    // The chips scroll sideways when the screen is narrow.
    auto* chipScroll = new QScrollArea(this);
    chipScroll->setObjectName(QStringLiteral("reportChips"));
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setWidgetResizable(true);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* chipRow = new QWidget(chipScroll);
    auto* chips = new QHBoxLayout(chipRow);
    chips->setContentsMargins(12, 8, 12, 4);
    for (const PosReportDefinition& report : PosReportService::localizedReports(texts)) {
        QPushButton* chip = PosDocumentScreenParts::pill(report.id + QStringLiteral(". ") + report.title,
                                                         QStringLiteral("reportChip") + report.id, chipRow);
        // The id is captured by value because the loop variable is gone by the time of a click.
        // The chips stay enabled during a load, so the check here is what ignores a click made
        // meanwhile.
        connect(chip, &QPushButton::clicked, this, [this, id = report.id] {
            if (!m_loading)
                loadReport(id);
        });
        chips->addWidget(chip);
        m_chips.append(chip);
    }
    chips->addStretch();
    chipScroll->setWidget(chipRow);
    // The row's preferred height plus 14 pixels of room, so a row of 40 gives an area of 54. The
    // fixed height keeps the area from sharing the vertical space meant for the report.
    chipScroll->setFixedHeight(chipRow->sizeHint().height() + 14);
    layout->addWidget(chipScroll);

    // Holds the three views, of which updateControls shows one at a time. It gets all the spare
    // height through the stretch of 1.
    m_body = new QStackedWidget(this);
    layout->addWidget(m_body, 1);
    m_loadingView = PosDocumentScreenParts::loadingView(m_body);
    m_body->addWidget(m_loadingView);
    QPushButton* retry = nullptr;
    // The error view hands out its text label and retry button through the pointers, so the
    // connection has to come after this call.
    m_errorView = PosDocumentScreenParts::errorView(QStringLiteral("report"), &m_errorText, &retry, m_body);
    connect(retry, &QPushButton::clicked, this, [this] { loadReport(m_selectedId); });
    m_body->addWidget(m_errorView);

    m_sheetView = new QScrollArea(m_body);
    m_sheetView->setObjectName(QStringLiteral("reportSheetView"));
    m_sheetView->setWidgetResizable(true);
    m_sheetView->setFrameShape(QFrame::NoFrame);
    m_body->addWidget(m_sheetView);

    m_message = PosDocumentScreenParts::messageLine(QStringLiteral("reportMessage"), this);
    layout->addWidget(m_message);
}

QString PosReportScreen::message() const { return m_message->text(); }

// Brings the buttons, the chips and the visible view in line with the state members. Loading comes
// before an error, and an error before the sheet. It must run after each change of m_loading,
// m_printing, m_error or m_selectedId.
void PosReportScreen::updateControls() {
    m_refresh->setEnabled(!m_loading);
    // A failed load leaves nothing to print.
    m_print->setEnabled(!m_loading && !m_printing && !m_error);
    m_print->setText(m_printing ? QStringLiteral("…") : PosText::of().ui(QStringLiteral("print")));
    // The object name ties a chip to its report: for the id "2" the chip named "reportChip2" is
    // selected and the others are not. Renaming the chips in build would break the highlight.
    for (QPushButton* chip : m_chips)
        PosDocumentScreenParts::setPillSelected(chip, chip->objectName() == QStringLiteral("reportChip") + m_selectedId);
    if (m_loading) {
        m_view = View::loading;
        m_body->setCurrentWidget(m_loadingView);
    } else if (m_error) {
        m_view = View::failed;
        m_errorText->setText(*m_error);
        m_body->setCurrentWidget(m_errorView);
    } else {
        m_view = View::sheet;
        m_body->setCurrentWidget(m_sheetView);
    }
}

void PosReportScreen::loadReport(const QString& id) { load(id); }

// Takes the id by value, since it is still needed once the coroutine has started and the caller
// may pass m_selectedId itself, which is assigned below.
QCoro::Task<void> PosReportScreen::load(QString id) {
    QPointer<PosReportScreen> self(this);
    // Each load takes the next number and compares it after waiting. If load 5 is still waiting
    // when load 6 starts, the answer to 5 finds m_generation at 6 and is dropped, whichever
    // arrives first.
    const quint64 generation = ++m_generation;
    m_selectedId = id;
    m_loading = true;
    // The old error is cleared at once, so that the loading view appears and a later success is
    // not taken for a failure.
    m_error.reset();
    updateControls();
    try {
        QCoro::Task<QList<PosReportRow>> loading = PosReportService::load(m_data, id);
        QList<PosReportRow> rows = co_await loading;
        // The pointer is tested first because m_generation belongs to the screen. An overtaken
        // load leaves m_loading raised, as the newer load is the one to lower it.
        if (!self || generation != m_generation)
            co_return;
        m_rows = std::move(rows);
    } catch (const std::exception& error) {
        if (!self || generation != m_generation)
            co_return;
        m_error = PosReportService::withoutExceptionPrefix(QString::fromUtf8(error.what()));
        // Without this, rows() would still return the rows of the report shown before, under the
        // new id.
        m_rows.clear();
    }
    m_loading = false;
    // Filled before updateControls switches the view, so the user does not see the previous sheet.
    // After a failure it builds an empty sheet, which stays behind the error view.
    fillSheet();
    updateControls();
    // Emitted after a failed load as well; listeners tell the two apart through view() or error().
    // An overtaken load does not emit it.
    emit loaded();
}

// Builds the whole sheet anew from m_selectedId and m_rows instead of updating labels, since the
// columns and the width differ between reports.
void PosReportScreen::fillSheet() {
    const PosText texts = PosText::of();
    auto* holder = new QWidget;
    auto* centre = new QHBoxLayout(holder);
    centre->setContentsMargins(12, 12, 12, 12);
    auto* sheet = new QFrame(holder);
    sheet->setObjectName(QStringLiteral("reportSheet"));
    sheet->setStyleSheet(QStringLiteral("#reportSheet { background: white; border: 1px solid #cfd6dc; border-radius: 8px; }"
                                        " QLabel { color: black; }"));
    // Report "4" gets a wider sheet of 560 pixels; the others use 360.
    sheet->setFixedWidth(m_selectedId == u"4" ? 560 : 360);
    auto* lines = new QVBoxLayout(sheet);
    lines->setContentsMargins(18, 16, 18, 16);
    QString title;
    // The title is looked up by id in the localized list; an id not found there leaves the title
    // line empty.
    for (const PosReportDefinition& report : PosReportService::localizedReports(texts)) {
        if (report.id == m_selectedId)
            title = report.title;
    }
    // Each call adds a line below the previous one, so the order of the calls is the order on the
    // sheet. The optional name makes a line findable.
    auto centred = [&](const QString& text, const QString& style, const QString& name = {}) {
        QLabel* l = label(text, sheet, style);
        l->setAlignment(Qt::AlignHCenter);
        if (!name.isEmpty())
            l->setObjectName(name);
        lines->addWidget(l);
    };
    centred(title, QStringLiteral("font-weight: bold; font-size: 12px;"), QStringLiteral("reportTitle"));
    centred(companyOf(m_data), QStringLiteral("font-weight: bold; font-size: 18px;"));
    centred(QString(27, u'-'), {});
    centred(texts.ui(QStringLiteral("taxId")) + QStringLiteral(" : ") + PosReportService::companyTaxId(m_data.companyCode),
            {}, QStringLiteral("reportTaxId"));
    centred(QStringLiteral("POS"), QStringLiteral("font-weight: bold;"));
    // This is the moment the sheet is built, after the rows have arrived, and not the moment they
    // were asked for.
    centred(PosReportService::timeStamp(QDateTime::currentDateTime()), {});
    auto rule = [&] {
        auto* line = new QFrame(sheet);
        line->setFrameShape(QFrame::HLine);
        line->setStyleSheet(QStringLiteral("color: #90a4ae;"));
        lines->addWidget(line);
    };
    rule();
    if (m_rows.isEmpty()) {
        lines->addSpacing(12);
        centred(texts.ui(QStringLiteral("noResults")), {}, QStringLiteral("reportNoResults"));
        lines->addSpacing(12);
    } else {
        const QList<PosReportService::Column> columns = PosReportService::columns(m_selectedId, texts);
        auto* table = new QGridLayout;
        table->setObjectName(QStringLiteral("reportTable"));
        table->setHorizontalSpacing(8);
        table->setVerticalSpacing(8);
        for (int c = 0; c < columns.size(); ++c) {
            // Grid stretches are whole numbers, so the factor is scaled by ten before rounding:
            // 1.5 becomes 15 and 1 becomes 10, which keeps their proportion.
            table->setColumnStretch(c, int(std::lround(columns.at(c).flex * 10)));
            QLabel* header = label(columns.at(c).label, sheet, QStringLiteral("font-weight: bold; font-size: 13px;"));
            table->addWidget(header, 0, c, Qt::AlignTop);
        }
        table->setRowMinimumHeight(0, 24);
        for (int r = 0; r < m_rows.size(); ++r) {
            for (int c = 0; c < columns.size(); ++c) {
                QLabel* cell = label(PosReportService::cellText(m_rows.at(r), columns.at(c), texts), sheet);
                cell->setObjectName(QStringLiteral("reportCell"));
                // Row 0 holds the headers, so data row r goes to grid row r + 1.
                table->addWidget(cell, r + 1, c, Qt::AlignTop);
            }
        }
        lines->addLayout(table);
    }
    rule();
    centre->addStretch();
    centre->addWidget(sheet, 0, Qt::AlignTop);
    centre->addStretch();
    // The scroll area takes ownership of the holder and deletes the one it had, along with the old
    // sheet. That is why m_sheet has to be pointed at the new sheet right after.
    m_sheetView->setWidget(holder);
    m_sheet = sheet;
}

// Copies what it prints, waits for the line width, then builds and prints the lines. The outcome
// goes to the message line either way, and the page stays open.
QCoro::Task<void> PosReportScreen::printCurrentReport() {
    if (m_printing || m_loading || m_error)
        co_return;
    QPointer<PosReportScreen> self(this);
    const PosText texts = PosText::of();
    // The report on show now is the one printed, whatever is chosen during the print.
    PosReportService::PrintSource source;
    source.reportId = m_selectedId;
    for (const PosReportDefinition& report : PosReportService::localizedReports(texts)) {
        if (report.id == m_selectedId)
            source.title = report.title;
    }
    source.company = companyOf(m_data);
    source.taxId = PosReportService::companyTaxId(m_data.companyCode);
    // Copied rather than read later, because the chips and refresh remain usable during a print
    // and a new load would replace m_rows.
    source.rows = m_rows;
    m_printing = true;
    updateControls();
    QString failure;
    try {
        const ThermalPrinterService printer;
        QCoro::Task<int> width = printer.configuredTextLineWidth();
        // The width has to be known before the lines can be built, as buildPrintLines lays them
        // out for it. If reading it throws, nothing is printed and the reason is shown.
        const int w = co_await width;
        // Taken after the wait, so the paper carries the time at which its lines are built and not
        // that of the click.
        source.now = QDateTime::currentDateTime();
        QCoro::Task<void> printing = printer.printTextLines(PosReportService::buildPrintLines(source, texts, w));
        co_await printing;
    } catch (const std::exception& error) {
        failure = PosReportService::withoutExceptionPrefix(QString::fromUtf8(error.what()));
    }
    if (!self)
        co_return;
    m_printing = false;
    // Works out the print button again from the present state: if a load began during the print,
    // the button stays disabled until that load ends.
    updateControls();
    PosDocumentScreenParts::showMessage(m_message,
                                        failure.isEmpty() ? texts.ui(QStringLiteral("reportPrintSuccess")) : failure);
    emit printFinished();
}
