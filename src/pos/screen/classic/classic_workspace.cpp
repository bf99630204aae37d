#include "pos/screen/classic/classic_workspace.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <exception>
#include <optional>
#include <utility>

#include "pos/functions/shared_functions.h"
#include "pos/services/requests/classic_pos_repository.h"
#include "pos/services/requests/pos_service.h"
#include "pos/services/errors/pos_state_error.h"
#include "services/norvane_error_text.h"
#include "widgets/norvane_theme.h"
#include "widgets/widget_await.h"

namespace ClassicWorkspaceDetail {

// Rows of a reply under a few named columns; a column shows the first of its keys that
// the row has.
class RowTableModel : public QAbstractTableModel {
public:
    struct Column {
        QString label;
        QStringList keys;
    };

    RowTableModel(QList<Column> columns, QObject* parent)
        : QAbstractTableModel(parent), m_columns(std::move(columns)) {}

    const QList<Row>& rows() const { return m_rows; }

    void setRows(const QList<Row>& rows) {
        if (!m_rows.isEmpty()) {
            beginRemoveRows({}, 0, int(m_rows.size()) - 1);
            m_rows.clear();
            endRemoveRows();
        }
        if (!rows.isEmpty()) {
            beginInsertRows({}, 0, int(rows.size()) - 1);
            m_rows = rows;
            endInsertRows();
        }
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_columns.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
            return {};
        const Row& row = m_rows.at(index.row());
        for (const QString& key : m_columns.at(index.column()).keys) {
            if (row.contains(key))
                return row.value(key);
        }
        return QString();
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
            section < m_columns.size())
            return m_columns.at(section).label;
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    QList<Column> m_columns;
    QList<Row> m_rows;
};

}  // namespace ClassicWorkspaceDetail

using ClassicWorkspaceDetail::RowTableModel;

namespace {

// The result codes of the "Outros" dialog.
constexpr int choiceConfigure = 2;
constexpr int choiceExit = 3;

QTableView* tableView(const QString& objectName, QAbstractItemModel* model, QWidget* parent) {
    auto* view = new QTableView(parent);
    view->setObjectName(objectName);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    view->setAlternatingRowColors(true);
    return view;
}

QLabel* sectionTitle(const QString& text, QWidget* parent) {
    auto* label = NorvaneTheme::heading(text, 1.05, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The failure of a till request as the user reads it.
QString describe(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const PosStateError& error) {
        return error.message();
    } catch (...) {
        return NorvaneErrorText::forDisplay(std::current_exception());
    }
}

// The record rows of a till reply, or PosStateError when there is no usable one.
QList<Row> replyRows(const std::optional<PosReply>& reply) {
    if (!reply || reply->body.trimmed().isEmpty())
        throw PosStateError(QStringLiteral("Sem resposta do servidor SOAP."));
    QList<Row> rows = ClassicPosRepository::rows(reply->body);
    if (!reply->isOk())
        throw PosStateError(QStringLiteral("O servidor respondeu com o estado HTTP %1.").arg(reply->status));
    return rows;
}

QString terminalLabel(PosTerminal terminal) {
    switch (terminal) {
        case PosTerminal::mesaZero:
            return QStringLiteral("Mesa zero");
        case PosTerminal::restaurante:
            return QStringLiteral("Restaurante");
        case PosTerminal::restaurante2:
            return QStringLiteral("Restaurante 2");
        case PosTerminal::balcao:
            return QStringLiteral("Balcão");
        case PosTerminal::varejo:
            return QStringLiteral("Varejo");
    }
    return nameOf(terminal);
}

}  // namespace

ClassicWorkspace::ClassicWorkspace(PosTerminal key, GlobalData data, PosTerminal terminal,
                                   ExitCallback onExit, ConfigureCallback onConfigure, QWidget* parent)
    : QWidget(parent),
      m_key(key),
      m_data(std::move(data)),
      m_terminal(terminal),
      m_onExit(std::move(onExit)),
      m_onConfigure(std::move(onConfigure)),
      m_repository(std::make_unique<ClassicPosRepository>(m_data)) {
    setObjectName(QStringLiteral("classicWorkspace"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 16);
    layout->setSpacing(10);

    auto* head = new QHBoxLayout;
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("tillStatus"));
    m_status->setTextFormat(Qt::PlainText);
    head->addWidget(m_status, 1);
    auto* refresh = new QPushButton(QStringLiteral("Atualizar"), this);
    refresh->setObjectName(QStringLiteral("tillRefresh"));
    refresh->setProperty("variant", QStringLiteral("outlined"));
    connect(refresh, &QPushButton::clicked, this, &ClassicWorkspace::reload);
    head->addWidget(refresh);
    m_others = new QPushButton(QStringLiteral("Outros"), this);
    m_others->setObjectName(QStringLiteral("tillOthers"));
    connect(m_others, &QPushButton::clicked, this, &ClassicWorkspace::openOthers);
    head->addWidget(m_others);
    layout->addLayout(head);

    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("tillError"));
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setWordWrap(true);
    QPalette errorPalette = m_errorLabel->palette();
    errorPalette.setColor(QPalette::WindowText, NorvaneTheme::error());
    m_errorLabel->setPalette(errorPalette);
    m_errorLabel->hide();
    layout->addWidget(m_errorLabel);

    m_categoryRows = new RowTableModel({{QStringLiteral("Família"), {QStringLiteral("Descricao")}}}, this);
    m_tables = new RowTableModel({{QStringLiteral("Mesa"), {QStringLiteral("Mesa")}},
                                  {QStringLiteral("Talão"), {QStringLiteral("Talao")}},
                                  {QStringLiteral("Total"), {QStringLiteral("Total")}}},
                                 this);
    m_lines = new RowTableModel(
        {{QStringLiteral("Artigo"), {QStringLiteral("Descricao"), QStringLiteral("Referencia")}},
         {QStringLiteral("Qtd."), {QStringLiteral("Quantidade")}},
         {QStringLiteral("Preço"), {QStringLiteral("Preco")}},
         {QStringLiteral("Total"), {QStringLiteral("Total")}}},
        this);

    auto* columns = new QHBoxLayout;
    columns->setSpacing(16);
    auto* left = new QVBoxLayout;
    left->addWidget(sectionTitle(QStringLiteral("Famílias"), this));
    m_categoriesView = tableView(QStringLiteral("tillCategories"), m_categoryRows, this);
    left->addWidget(m_categoriesView, 1);
    columns->addLayout(left, 2);

    auto* middle = new QVBoxLayout;
    middle->addWidget(sectionTitle(QStringLiteral("Mesas abertas"), this));
    m_tablesView = tableView(QStringLiteral("tillTables"), m_tables, this);
    connect(m_tablesView, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            openTable(m_tables->rows().at(index.row()).value(u"Mesa"));
    });
    middle->addWidget(m_tablesView, 1);
    columns->addLayout(middle, 3);

    auto* right = new QVBoxLayout;
    m_ticketTitle = sectionTitle(QStringLiteral("Talão"), this);
    m_ticketTitle->setObjectName(QStringLiteral("tillTicketTitle"));
    right->addWidget(m_ticketTitle);
    m_linesView = tableView(QStringLiteral("tillLines"), m_lines, this);
    right->addWidget(m_linesView, 1);
    columns->addLayout(right, 4);
    layout->addLayout(columns, 1);

    refreshView();
    reload();
}

ClassicWorkspace::~ClassicWorkspace() = default;

QList<Row> ClassicWorkspace::openTables() const { return m_tables->rows(); }

QList<Row> ClassicWorkspace::ticketLines() const { return m_lines->rows(); }

void ClassicWorkspace::reload() { load(); }

void ClassicWorkspace::openTable(const QString& table) {
    if (table.trimmed().isEmpty())
        return;
    loadTicket(table);
}

void ClassicWorkspace::openOthers() {
    if (!m_othersOpen)
        showOthers();
}

QCoro::Task<void> ClassicWorkspace::load() {
    QPointer<ClassicWorkspace> self(this);
    const quint64 generation = ++m_loadGeneration;
    m_loading = true;
    refreshView();
    QString error;
    try {
        // The read hands its layout back: this till may be gone when it comes.
        QCoro::Task<ClassicLayout> layoutRead = m_repository->loadLayout();
        ClassicLayout layout = co_await layoutRead;
        if (!self || generation != m_loadGeneration)
            co_return;
        m_repository->setLayout(std::move(layout));
        m_categories = m_repository->categories();
        QList<Row> categoryRows;
        for (const ClassicCategory& category : m_categories)
            categoryRows.append(Row{{QStringLiteral("Codigo"), category.code},
                                    {QStringLiteral("Descricao"), category.description}});
        m_categoryRows->setRows(categoryRows);

        QCoro::Task<PosService::Reply> tablesRead = PosService::getMesasAbertas(m_data);
        const PosService::Reply reply = co_await tablesRead;
        if (!self || generation != m_loadGeneration)
            co_return;
        QList<Row> tables;
        for (const Row& row : replyRows(reply)) {
            if (!row.value(u"Talao").isEmpty())
                tables.append(row);
        }
        m_tables->setRows(tables);
    } catch (...) {
        // An expired session has closed the page by now; anything else is shown.
        if (!self)
            co_return;
        error = describe(std::current_exception());
    }
    if (!self || generation != m_loadGeneration)
        co_return;
    m_loading = false;
    m_error = error;
    refreshView();
    emit loadFinished();
}

QCoro::Task<void> ClassicWorkspace::loadTicket(QString table) {
    QPointer<ClassicWorkspace> self(this);
    const quint64 generation = ++m_ticketGeneration;
    m_selectedTable = table.trimmed();
    m_ticketLoading = true;
    refreshView();
    QString error;
    try {
        QCoro::Task<PosService::Reply> ticketRead = PosService::getMesaTalao(m_data, table, false);
        const PosService::Reply ticketReply = co_await ticketRead;
        if (!self || generation != m_ticketGeneration)
            co_return;
        const QList<Row> tickets = replyRows(ticketReply);
        m_ticketNumber = tickets.isEmpty() ? QString() : tickets.first().value(u"Talao");

        QCoro::Task<PosService::Reply> linesRead = PosService::getMesaLinhas(m_data, table);
        const PosService::Reply linesReply = co_await linesRead;
        if (!self || generation != m_ticketGeneration)
            co_return;
        QList<Row> lines;
        for (const Row& row : replyRows(linesReply)) {
            if (!row.value(u"Referencia").isEmpty())
                lines.append(row);
        }
        m_lines->setRows(lines);
    } catch (...) {
        if (!self)
            co_return;
        error = describe(std::current_exception());
    }
    if (!self || generation != m_ticketGeneration)
        co_return;
    m_ticketLoading = false;
    m_error = error;
    refreshView();
    emit ticketLoaded();
}

QCoro::Task<void> ClassicWorkspace::showOthers() {
    QPointer<ClassicWorkspace> self(this);
    m_othersOpen = true;
    try {
        auto* dialog = new QDialog(this);
        dialog->setObjectName(QStringLiteral("tillOthersDialog"));
        dialog->setWindowTitle(QStringLiteral("Outros"));
        auto* layout = new QVBoxLayout(dialog);
        layout->setContentsMargins(24, 20, 24, 16);
        layout->addWidget(NorvaneTheme::heading(QStringLiteral("Outros"), 1.2, dialog));
        auto* configure = new QPushButton(QStringLiteral("Configuração"), dialog);
        configure->setObjectName(QStringLiteral("othersConfigure"));
        connect(configure, &QPushButton::clicked, dialog, [dialog] { dialog->done(choiceConfigure); });
        layout->addWidget(configure);
        auto* leave = new QPushButton(QStringLiteral("Sair"), dialog);
        leave->setObjectName(QStringLiteral("othersExit"));
        connect(leave, &QPushButton::clicked, dialog, [dialog] { dialog->done(choiceExit); });
        layout->addWidget(leave);
        auto* cancel = new QPushButton(QStringLiteral("Fechar"), dialog);
        cancel->setObjectName(QStringLiteral("othersClose"));
        cancel->setProperty("variant", QStringLiteral("text"));
        connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
        layout->addWidget(cancel);
        dialog->setMinimumWidth(320);

        QPointer<QDialog> guard(dialog);
        QCoro::Task<std::optional<int>> closed = WidgetAwait::finished(dialog);
        const std::optional<int> choice = co_await closed;
        delete guard.data();
        if (!self)
            co_return;
        m_othersOpen = false;
        if (choice == choiceExit) {
            if (m_onExit)
                m_onExit();
        } else if (choice == choiceConfigure && m_onConfigure) {
            QCoro::Task<void> configuring = m_onConfigure();
            co_await configuring;
        }
    } catch (...) {
        // Nothing of the dialog may escape into the event loop: the till shows it.
        if (self) {
            m_error = describe(std::current_exception());
            refreshView();
        }
    }
    if (self)
        m_othersOpen = false;
}

void ClassicWorkspace::refreshView() {
    QString status = QStringLiteral("%1 · %2").arg(terminalLabel(m_terminal), m_data.userName);
    if (m_loading)
        status += QStringLiteral(" · a carregar…");
    m_status->setText(status);
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
    if (m_selectedTable.isEmpty())
        m_ticketTitle->setText(QStringLiteral("Talão"));
    else if (m_ticketNumber.isEmpty())
        m_ticketTitle->setText(QStringLiteral("Mesa %1 · sem talão aberto").arg(m_selectedTable));
    else
        m_ticketTitle->setText(QStringLiteral("Mesa %1 · Talão %2").arg(m_selectedTable, m_ticketNumber));
}
