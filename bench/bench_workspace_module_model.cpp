// A long module list: 10,000 document rows arriving in pages of 50 (as "Carregar mais"
// brings them) into the workspace's module table model, shown in a QTableView set up as
// the workspace sets it up, next to the same rows put into a QStandardItemModel one row
// at a time. Two phases are timed: appending every page to the model of a shown view,
// and showing the result (the view settles, scrolls to the last row and paints). A third
// figure lets the view repaint after every page, as it does when pages come from the
// back office one by one. Prints figures only.
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QPixmap>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "models/workspace_module_model.h"
#include "screens/workspace/workspace_modules.h"
#include "services/row.h"

namespace {

constexpr int kRows = 10000;
constexpr int kPage = 50;
constexpr int kRuns = 5;

QList<Row> makeRows() {
    QList<Row> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        const QString n = QString::number(i);
        rows.append(Row{{QStringLiteral("Documento"), QString::number(10000 + i)},
                        {QStringLiteral("Cliente"), QStringLiteral("Cliente n.º %1 & Filhos, Lda.").arg(n)},
                        {QStringLiteral("Entidade"), QStringLiteral("C") + n},
                        {QStringLiteral("Tipo"), QStringLiteral("FT")},
                        {QStringLiteral("Descricao"), QStringLiteral("Fatura")},
                        {QStringLiteral("Serie"), QStringLiteral("2026")},
                        {QStringLiteral("Data"), QStringLiteral("2026-12-20")},
                        {QStringLiteral("Vencimento"), QStringLiteral("2027-01-19")},
                        {QStringLiteral("Debito"), QStringLiteral("1234.56")},
                        {QStringLiteral("Credito"), QStringLiteral("0.00")},
                        {QStringLiteral("Imposto"), QStringLiteral("230.85")},
                        {QStringLiteral("Valor_Total"), QStringLiteral("1234.56")},
                        {QStringLiteral("Total"), QString::number(kRows)}});
    }
    return rows;
}

// The view as the workspace configures it: fixed line height, columns of fixed width.
void setUp(QTableView& view, const QList<WorkspaceTableColumn>& columns) {
    view.setAlternatingRowColors(true);
    view.setShowGrid(false);
    view.setWordWrap(false);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.verticalHeader()->hide();
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.verticalHeader()->setDefaultSectionSize(40);
    view.horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    view.horizontalHeader()->setStretchLastSection(false);
    for (int i = 0; i < columns.size(); ++i)
        view.horizontalHeader()->resizeSection(i, columns.at(i).preferredWidth());
    view.resize(1280, 800);
}

// Shows the rows: lets the view settle, scrolls to the end and paints.
void show(QTableView& view) {
    QApplication::processEvents();
    view.scrollToBottom();
    QApplication::processEvents();
    const QPixmap painted = view.grab();
    if (painted.isNull())
        std::fprintf(stderr, "nothing painted\n");
}

struct Figures {
    double appendMs = 0;
    double showMs = 0;
};

// Fills a model through `appendPage` (rows [first, first + kPage)) while the view is
// shown; with `repaintEachPage` the view settles after every page.
Figures run(QAbstractItemModel& model, const QList<WorkspaceTableColumn>& columns,
            const std::function<void(qsizetype first)>& appendPage, bool repaintEachPage) {
    QTableView view;
    view.setModel(&model);
    setUp(view, columns);
    view.show();
    QApplication::processEvents();
    Figures figures;
    QElapsedTimer timer;
    timer.start();
    for (qsizetype first = 0; first < kRows; first += kPage) {
        appendPage(first);
        if (repaintEachPage)
            QApplication::processEvents();
    }
    figures.appendMs = timer.nsecsElapsed() / 1e6;
    timer.restart();
    show(view);
    figures.showMs = timer.nsecsElapsed() / 1e6;
    if (model.rowCount() != kRows)
        std::fprintf(stderr, "%d rows instead of %d\n", model.rowCount(), kRows);
    return figures;
}

Figures moduleModelRun(const QList<Row>& rows, const QList<WorkspaceTableColumn>& columns,
                       bool repaintEachPage) {
    WorkspaceModuleModel model;
    model.setColumns(WorkspaceModules::documents, columns);
    return run(
        model, columns, [&](qsizetype first) { model.appendRows(rows.mid(first, kPage)); }, repaintEachPage);
}

Figures standardModelRun(const QList<Row>& rows, const QList<WorkspaceTableColumn>& columns,
                         bool repaintEachPage) {
    QStandardItemModel model(0, int(columns.size()));
    QStringList labels;
    for (const WorkspaceTableColumn& column : columns)
        labels << column.label;
    model.setHorizontalHeaderLabels(labels);
    const auto appendPage = [&](qsizetype first) {
        for (qsizetype i = first; i < std::min(rows.size(), first + kPage); ++i) {
            QList<QStandardItem*> items;
            items.reserve(columns.size());
            for (const WorkspaceTableColumn& column : columns) {
                auto* item = new QStandardItem(
                    WorkspaceModuleModel::tableValue(WorkspaceModules::documents, rows.at(i), column));
                item->setTextAlignment(Qt::AlignVCenter | (column.numeric ? Qt::AlignRight : Qt::AlignLeft));
                item->setEditable(false);
                items.append(item);
            }
            model.appendRow(items);
        }
    };
    return run(model, columns, appendPage, repaintEachPage);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const QList<Row> rows = makeRows();
    const QList<WorkspaceTableColumn> columns = ErpModules::columns(WorkspaceModules::documents);

    // One warm-up of each, then alternate runs.
    moduleModelRun(rows, columns, false);
    standardModelRun(rows, columns, false);
    std::vector<double> moduleAppend, moduleShow, standardAppend, standardShow, moduleRepaint,
        standardRepaint;
    for (int i = 0; i < kRuns; ++i) {
        const Figures module = moduleModelRun(rows, columns, false);
        const Figures standard = standardModelRun(rows, columns, false);
        moduleAppend.push_back(module.appendMs);
        moduleShow.push_back(module.showMs);
        standardAppend.push_back(standard.appendMs);
        standardShow.push_back(standard.showMs);
        moduleRepaint.push_back(moduleModelRun(rows, columns, true).appendMs);
        standardRepaint.push_back(standardModelRun(rows, columns, true).appendMs);
    }

    const auto line = [](const char* what, double module, double standard) {
        std::printf("  %-34s %9.1f ms %9.1f ms   %6.2f\n", what, module, standard, standard / module);
    };
    std::printf("%d rows of %lld columns in pages of %d, shown in a QTableView (median of %d runs)\n", kRows,
                static_cast<long long>(columns.size()), kPage, kRuns);
    std::printf("  %-34s %12s %12s   %6s\n", "", "module model", "QStandardItem", "ratio");
    line("append all pages", median(moduleAppend), median(standardAppend));
    line("show (settle, scroll to end, paint)", median(moduleShow), median(standardShow));
    line("append + show", median(moduleAppend) + median(moduleShow),
         median(standardAppend) + median(standardShow));
    line("append, repainting after each page", median(moduleRepaint), median(standardRepaint));
    return 0;
}
