#include "screens/workspace/catalog/catalog_form_dialog.h"

#include <QCheckBox>
#include <QResizeEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QValidator>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "screens/workspace/catalog/catalog_color_field.h"
#include "screens/workspace/catalog/catalog_form_footer.h"
#include "screens/workspace/catalog/catalog_industry_panel.h"
#include "screens/workspace/catalog/catalog_language_panel.h"
#include "screens/workspace/catalog/catalog_links_panel.h"
#include "screens/workspace/catalog/catalog_prices_panel.h"
#include "services/erp/catalog/catalog_article_record.h"
#include "services/erp/catalog_form_steps.h"
#include "services/norvane_error_text.h"
#include "services/write_outcome.h"
#include "widgets/norvane_theme.h"
#include "widgets/nv_value_list.h"
#include "widgets/workspace_flow_layout.h"

namespace {

enum class Kind { Text, Required, Code, Number, ReadOnlyNumber, HintNumber, Lookup, Order, Check, CheckPair, Color,
                  Notes, Commission };
enum Rule { Fixed, Wide, Inner, Half, Third };

struct EditorSpec {
    int group;
    const char16_t* field;
    const char* label;
    Kind kind;
    int rule;
    int fixed;
    int alternative;
    const char* hint;
};

const EditorSpec kFicha[] = {
    {0, u"Referencia", "Código", Kind::Code, Fixed, 170, 0, nullptr},
    {0, u"Descricao", "Descrição", Kind::Required, Wide, 210, 420, nullptr},
    {0, u"Categoria", "Categoria", Kind::Lookup, Fixed, 300, 0, nullptr},
    {0, u"Unidade", "Unidade", Kind::Lookup, Fixed, 220, 0, nullptr},
    {0, u"EAN", "EAN", Kind::Text, Fixed, 250, 0, nullptr},
    {0, u"Preco_Venda", "Preço Venda", Kind::Number, Fixed, 190, 0, nullptr},
    {0, u"Servico", "Serviço?", Kind::Check, Fixed, 118, 0, nullptr},
    {0, u"Activo", "Activo?", Kind::Check, Fixed, 118, 0, nullptr},
    {0, u"Vendedor", "Vendedor?", Kind::Check, Fixed, 118, 0, nullptr},
    {0, u"Pontos", "Pontos", Kind::Number, Fixed, 120, 0, nullptr},
    {0, u"Grupo_Imposto", "Grupo Imposto", Kind::Lookup, Fixed, 300, 0, nullptr},
    {0, u"Informacao_Adicional", "Informação Adic.", Kind::Text, Fixed, 300, 0, nullptr},
    {0, u"POS", "PDV?", Kind::Check, Fixed, 118, 0, nullptr},
    {0, u"Ordem", "Ordem", Kind::Order, Fixed, 120, 0, nullptr},
    {0, u"PDV_Nome", "PDV nome", Kind::Text, Fixed, 300, 0, nullptr},
    {1, u"Codigo_Iva_Empresa", "IVA (%)", Kind::Lookup, Fixed, 180, 0, nullptr},
    {1, u"Retencao_Fonte", "Retenção na Fonte (%)", Kind::Number, Wide, 250, 280, nullptr},
    {1, u"Porte", "Porte?", Kind::Check, Fixed, 118, 0, nullptr},
    {1, u"Origem", "Origem", Kind::Text, Fixed, 300, 0, nullptr},
    {1, u"Codigo_NCM", "Código NMC/NS", Kind::Text, Fixed, 300, 0, nullptr},
    {1, u"Dado_Tributario_Entrada", "Dado Tributário Entrada", Kind::Lookup, Inner, 0, 0, nullptr},
    {1, u"Dado_Tributario_Saida", "Dado Tributário Saída", Kind::Lookup, Inner, 0, 0, nullptr},
    {1, u"EAN_Pack", "EAN Pack", Kind::Text, Fixed, 300, 0, nullptr},
    {1, u"Excepcao_IPI", "Exceção IPI", Kind::Text, Fixed, 300, 0, nullptr},
    {1, u"Iva_Incluido", "", Kind::CheckPair, Inner, 0, 0, nullptr},
    {2, u"Centro_Custo", "Centro de Custo", Kind::Lookup, Inner, 0, 0, nullptr},
    {2, u"Categoria_Financeira", "Categoria financeira", Kind::Lookup, Inner, 0, 0, nullptr},
    {3, u"Observacoes", "Observações", Kind::Notes, Inner, 0, 0, nullptr},
};

const EditorSpec kComplemento[] = {
    {0, u"Preco_Ultima_Compra", "Última Compra ($/€)", Kind::ReadOnlyNumber, Third, 0, 0, nullptr},
    {0, u"Margem", "Margem (%)", Kind::ReadOnlyNumber, Third, 0, 0, nullptr},
    {0, u"Desconto_Maximo", "Máximo Desconto (%)", Kind::Number, Third, 0, 0, nullptr},
    {0, u"Mono", "Mono?", Kind::Check, Third, 0, 0, nullptr},
    {0, u"Estoque", "Estoque?", Kind::Check, Third, 0, 0, nullptr},
    {0, u"Valor_Tara", "Valor Tara ($/€)", Kind::Number, Third, 0, 0, nullptr},
    {0, u"Preco_Minimo_Venda", "Mínimo Venda ($/€)", Kind::Number, Third, 0, 0, nullptr},
    {0, u"Preco_Maximo_Venda", "Máximo Venda ($/€)", Kind::Number, Third, 0, 0, nullptr},
    {0, u"Existencias", "Existências", Kind::Number, Third, 0, 0, nullptr},
    {0, u"Stock_Maximo", "Máximo Existências (un)", Kind::Number, Third, 0, 0, nullptr},
    {0, u"Ponto_Encomenda", "Ponto Encomenda (un)", Kind::Number, Third, 0, 0, nullptr},
    {0, u"Stock_Minimo", "Mínimo Existências (un)", Kind::Number, Third, 0, 0, nullptr},
    {1, u"Factor_Saida", "Factor Saída", Kind::HintNumber, Half, 0, 0, "(cada barra/garrafa têm)"},
    {1, u"Caixa_Saida", "Caixa Saída", Kind::HintNumber, Half, 0, 0, "(cada caixa contém)"},
    {1, u"Factor_Entrada", "Factor Entrada", Kind::Number, Half, 0, 0, nullptr},
    {1, u"Caixa_Entrada", "Caixa Entrada", Kind::Number, Half, 0, 0, nullptr},
    {1, u"Tara", "Tara", Kind::HintNumber, Half, 0, 0, "(em gramas)"},
    {1, u"Densidade", "Densidade", Kind::HintNumber, Half, 0, 0, "(cada Kg contém)"},
    {1, u"Cor", "Cor", Kind::Color, Half, 0, 0, nullptr},
    {1, u"Marca_Modelo", "Marca e Modelo", Kind::Lookup, Half, 0, 0, nullptr},
    {2, u"Conteudo", "Conteúdo", Kind::Text, Half, 0, 0, nullptr},
    {2, u"Tipo_Produto", "Tipo Prod.", Kind::Lookup, Half, 0, 0, nullptr},
    {2, u"Area", "Área", Kind::Number, Half, 0, 0, nullptr},
    {2, u"Area_Unidade", "Área Unidade", Kind::Lookup, Half, 0, 0, nullptr},
    {2, u"Altura", "Altura", Kind::Number, Third, 0, 0, nullptr},
    {2, u"Comprimento", "Comprimento", Kind::Number, Third, 0, 0, nullptr},
    {2, u"Largura", "Largura", Kind::Number, Third, 0, 0, nullptr},
    {2, u"Peso_Liquido", "Peso Líquido", Kind::Number, Third, 0, 0, nullptr},
    {2, u"Peso_Bruto", "Peso Bruto", Kind::Number, Third, 0, 0, nullptr},
    {2, u"Peso_Unidade", "Peso Unidade", Kind::Lookup, Third, 0, 0, nullptr},
    {2, u"Volume", "Volume", Kind::Number, Half, 0, 0, nullptr},
    {2, u"Volume_Unidade", "Volume Unidade", Kind::Lookup, Half, 0, 0, nullptr},
    {3, u"Pais_Fabricacao", "País de Fabricação", Kind::Lookup, Half, 0, 0, nullptr},
    {3, u"Fabricante", "Fabricante", Kind::Text, Inner, 0, 0, nullptr},
    {3, u"Distribuidor", "Distribuidor", Kind::Text, Inner, 0, 0, nullptr},
    {3, u"Prateleira", "Prateleira", Kind::Text, Inner, 0, 0, nullptr},
    {3, u"CEST", "CEST", Kind::Text, Inner, 0, 0, nullptr},
};

const EditorSpec kComissoes[] = {
    {0, u"Comissao", "Comissão", Kind::Commission, Fixed, 160, 0, nullptr},
    {0, u"Percentagem_Comissao", "% Comissão", Kind::Commission, Fixed, 160, 0, nullptr},
};

// Refuses an edit whose result breaks the field's numeric rule; a text set by the form
// (the loaded one) is shown as it came.
class CatalogNumberValidator : public QValidator {
public:
    CatalogNumberValidator(CatalogNumericSpec spec, QObject* parent) : QValidator(parent), m_spec(spec) {}
    State validate(QString& input, int&) const override {
        return CatalogArticleRecord::acceptsNumber(m_spec, input) ? Acceptable : Invalid;
    }

private:
    CatalogNumericSpec m_spec;
};

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: #5f6368;"));
    return label;
}

QFrame* framed(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setStyleSheet(QStringLiteral("QFrame#catalogGroup, QFrame#catalogSection { border: 1px solid #d6dbe3;"
                                        " border-radius: 10px; background: #ffffff; }"));
    return frame;
}

}  // namespace

const QStringList& CatalogFormDialog::tabTitles() {
    static const QStringList titles = {QStringLiteral("Ficha"),       QStringLiteral("Complemento"),
                                       QStringLiteral("Preços"),      QStringLiteral("Componentes"),
                                       QStringLiteral("Industrialização"), QStringLiteral("Compatíveis"),
                                       QStringLiteral("Comissões"),   QStringLiteral("Língua")};
    return titles;
}

CatalogFormDialog::CatalogFormDialog(const WorkspaceRecordRequest& request, QPointer<NorvaneService> service,
                                     NorvaneSession session, QWidget* parent)
    : QWidget(parent), m_request(request), m_service(std::move(service)), m_session(std::move(session)) {
    setObjectName(QStringLiteral("catalogForm"));
    // The form takes the width it is given and lays its groups out for it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_texts = CatalogArticleRecord::initialTexts(request.record);
    m_flags = CatalogArticleRecord::initialFlags(request.record);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* strip = new QHBoxLayout;
    strip->setSpacing(4);
    for (int i = 0; i < tabTitles().size(); ++i) {
        auto* button = new QPushButton(tabTitles().at(i), this);
        button->setObjectName(QStringLiteral("catalogTab%1").arg(i));
        button->setCheckable(true);
        button->setFixedHeight(40);
        button->setMinimumWidth(40);
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        button->setProperty("variant", QStringLiteral("text"));
        // Eight equal headers share the row: little room beside each text, so that
        // "Industrialização" stays whole from a 1024 px screen on.
        button->setStyleSheet(QStringLiteral("QPushButton { padding: 8px 2px; } QPushButton:focus { padding: 7px 1px; }"));
        connect(button, &QPushButton::clicked, this, [this, i] { selectTab(i); });
        strip->addWidget(button, 1);
        m_tabButtons.append(button);
    }
    layout->addLayout(strip);

    m_content = new QVBoxLayout;
    m_content->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_content);
    for (int tab : {int(Ficha), int(Complemento), int(Comissoes)}) {
        QWidget* section = buildSection(tab);
        m_content->addWidget(section);
        section->setVisible(tab == m_tab);
    }

    CatalogFormFooter footer = CatalogFormFooter::add(
        layout, this, QStringLiteral("catalogSave"),
        [this] {
            if (m_request.callbacks.close)
                m_request.callbacks.close();
        },
        [this] { save(); });
    m_assistant = footer.addButton(QStringLiteral("IA"), QStringLiteral("catalogAssistant"), [this] {
        if (m_request.callbacks.assistant)
            m_request.callbacks.assistant();
    });
    m_assistant->setProperty("variant", QStringLiteral("outlined"));
    m_errorLabel = footer.error;
    m_back = footer.back;
    m_save = footer.save;
    layout->addStretch(1);

    refresh();
    loadLookups();
}

CatalogFormDialog::~CatalogFormDialog() = default;

QWidget* CatalogFormDialog::buildSection(int tab) {
    Section& section = m_sections[tab];
    QFrame* frame = framed(this);
    frame->setObjectName(QStringLiteral("catalogSection"));
    section.frame = frame;
    section.gap = tab == Complemento ? 10 : 12;
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(14);
    grid->setAlignment(Qt::AlignTop);

    const EditorSpec* begin = tab == Ficha ? std::begin(kFicha) : tab == Complemento ? std::begin(kComplemento)
                                                                                      : std::begin(kComissoes);
    const EditorSpec* end = tab == Ficha ? std::end(kFicha) : tab == Complemento ? std::end(kComplemento)
                                                                                  : std::end(kComissoes);
    const int groups = tab == Comissoes ? 1 : 4;
    for (int g = 0; g < groups; ++g) {
        QFrame* group = framed(frame);
        group->setObjectName(tab == Comissoes ? QStringLiteral("catalogCommissions") : QStringLiteral("catalogGroup"));
        if (tab == Comissoes)
            group->setFrameShape(QFrame::NoFrame);
        auto* inner = new WorkspaceFlowLayout(group, section.gap);
        inner->setContentsMargins(15, 15, 15, 15);
        grid->addWidget(group, g, 0);
        section.groups.append(group);
    }
    for (const EditorSpec* spec = begin; spec != end; ++spec) {
        QWidget* editor = editorFor(section, spec->group, spec);
        section.groups.at(spec->group)->layout()->addWidget(editor);
        section.editors.append(Sized{editor, spec->rule, spec->fixed, spec->alternative});
    }
    return frame;
}

QWidget* CatalogFormDialog::editorFor(Section& section, int groupIndex, const void* opaque) {
    const auto* spec = static_cast<const EditorSpec*>(opaque);
    QWidget* group = section.groups.at(groupIndex);
    const QString field = QString::fromUtf16(spec->field);
    const QString label = QString::fromUtf8(spec->label);
    switch (spec->kind) {
        case Kind::Text:
            return textEditor(field, label, false, false, false);
        case Kind::Required:
            return textEditor(field, label, true, false, false);
        case Kind::Code:
            return textEditor(field, label, true, !m_request.isNew, false);
        case Kind::Number:
            return textEditor(field, label, false, false, true);
        case Kind::ReadOnlyNumber:
            return textEditor(field, label, false, true, true);
        case Kind::Commission: {
            QWidget* editor = textEditor(field, label, false, false, false);
            m_edits.value(field)->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
            return editor;
        }
        case Kind::HintNumber: {
            auto* row = new QWidget(group);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(6);
            QWidget* number = textEditor(field, label, false, false, true);
            number->setObjectName(QStringLiteral("hinted"));
            line->addWidget(number, 54);
            number->setMinimumWidth(110);
            QLabel* hint = caption(QString::fromUtf8(spec->hint), row);
            hint->setWordWrap(true);
            hint->setMaximumHeight(hint->fontMetrics().lineSpacing() * 2 + 2);
            line->addWidget(hint, 46);
            return row;
        }
        case Kind::Lookup:
            return lookupEditor(field, label);
        case Kind::Order: {
            QList<NvValueEntry> entries;
            for (int i = 0; i < 100; ++i)
                entries.append(NvValueEntry{QString::number(i), QString::number(i)});
            m_order = new NvValueList(decoration(label), QVariant(), entries, {}, group);
            m_order->setObjectName(QStringLiteral("Ordem"));
            m_order->setSearchable(false);
            return m_order;
        }
        case Kind::Check:
            return flagEditor(field);
        case Kind::CheckPair: {
            auto* row = new QWidget(group);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(24);
            for (const QString& name : {QStringLiteral("Iva_Incluido"), QStringLiteral("Iva_Incluido_Fornecedor")}) {
                QCheckBox* box = flagEditor(name);
                box->setFixedWidth(170);
                line->addWidget(box);
            }
            line->addStretch(1);
            return row;
        }
        case Kind::Color: {
            m_color = new CatalogColorField(m_texts.value(u"Cor"), group);
            connect(m_color, &CatalogColorField::textChanged, this,
                    [this](const QString& text) { m_texts.insert(QStringLiteral("Cor"), text); });
            return m_color;
        }
        case Kind::Notes: {
            auto* box = new QWidget(group);
            auto* column = new QVBoxLayout(box);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(2);
            column->addWidget(caption(label, box));
            m_notes = new QPlainTextEdit(m_texts.value(field), box);
            m_notes->setObjectName(field);
            m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 5 + 16);
            connect(m_notes, &QPlainTextEdit::textChanged, this,
                    [this, field] { m_texts.insert(field, m_notes->toPlainText()); });
            column->addWidget(m_notes);
            return box;
        }
    }
    return new QWidget(group);
}

QWidget* CatalogFormDialog::textEditor(const QString& field, const QString& label, bool required, bool readOnly,
                                       bool numeric) {
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(caption(label, box));
    auto* edit = new QLineEdit(m_texts.value(field), box);
    edit->setObjectName(field);
    edit->setPlaceholderText(label);
    edit->setAccessibleName(label);
    edit->setReadOnly(readOnly);
    if (numeric) {
        if (const std::optional<CatalogNumericSpec> spec = CatalogArticleRecord::numericSpec(field)) {
            edit->setValidator(new CatalogNumberValidator(*spec, edit));
            edit->setInputMethodHints(spec->scale > 0 ? Qt::ImhFormattedNumbersOnly : Qt::ImhDigitsOnly);
        }
    }
    connect(edit, &QLineEdit::textChanged, this, [this, field](const QString& text) {
        m_texts.insert(field, text);
        if (m_required.contains(field) && !text.trimmed().isEmpty())
            m_required.value(field)->clear();
    });
    column->addWidget(edit);
    m_edits.insert(field, edit);
    if (required) {
        auto* error = new QLabel(box);
        error->setObjectName(field + QStringLiteral("Error"));
        error->setStyleSheet(QStringLiteral("color: #c62828;"));
        column->addWidget(error);
        m_required.insert(field, error);
    }
    return box;
}

NvValueList* CatalogFormDialog::lookupEditor(const QString& field, const QString& label) {
    auto* list = new NvValueList(decoration(label), QVariant(), {}, {}, this);
    list->setObjectName(field);
    m_lookupEditors.insert(field, list);
    refreshLookup(field);
    return list;
}

QCheckBox* CatalogFormDialog::flagEditor(const QString& name) {
    QString label;
    for (const CatalogFlag& flag : CatalogArticleRecord::flags()) {
        if (flag.name == name)
            label = flag.label;
    }
    auto* box = new QCheckBox(label, this);
    box->setObjectName(name);
    box->setLayoutDirection(Qt::RightToLeft);
    box->setChecked(m_flags.value(name));
    connect(box, &QCheckBox::toggled, this, [this, name](bool on) { m_flags.insert(name, on); });
    m_checks.append(box);
    return box;
}

void CatalogFormDialog::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutSections();
}

int CatalogFormDialog::widthFor(const Sized& sized, int available, int group) const {
    const int inner = std::max(group - 30, 120);
    const int half = inner >= 390 ? (inner - 10) / 2 : inner;
    const int third = inner >= 520 ? (inner - 20) / 3 : half;
    switch (sized.rule) {
        case Wide:
            return std::min(available >= 980 ? group - sized.fixed : sized.alternative, inner);
        case Inner:
            return inner;
        case Half:
            return half;
        case Third:
            return third;
        default:
            return std::min(sized.fixed, inner);
    }
}

// The widths follow the form's own width (the section's inner width A): two groups side
// by side from 980 on, each as high as its editors need at its width.
void CatalogFormDialog::layoutSections() {
    const int available = width() - 2 * 12 - 2;
    if (available <= 0)
        return;
    for (auto it = m_sections.begin(); it != m_sections.end(); ++it) {
        Section& section = it.value();
        const int columns = it.key() != Comissoes && available >= 980 ? 2 : 1;
        const int group = columns == 2 ? (available - 12) / 2 : available;
        if (columns != section.columns) {
            section.columns = columns;
            auto* grid = static_cast<QGridLayout*>(section.frame->layout());
            for (QWidget* frame : section.groups)
                grid->removeWidget(frame);
            for (int i = 0; i < section.groups.size(); ++i)
                grid->addWidget(section.groups.at(i), i / columns, i % columns, Qt::AlignTop | Qt::AlignLeft);
        }
        // The group's border takes its share of the width before the 15 of padding.
        const int border = static_cast<QFrame*>(section.groups.first())->frameWidth();
        const int inside = group - 2 * border;
        for (const Sized& sized : section.editors)
            sized.widget->setFixedWidth(widthFor(sized, available, inside));
        for (QWidget* frame : section.groups) {
            frame->setFixedWidth(group);
            frame->setFixedHeight(frame->layout()->heightForWidth(inside) + 2 * border);
        }
    }
}

void CatalogFormDialog::refreshLookup(const QString& field) {
    NvValueList* list = m_lookupEditors.value(field);
    if (!list)
        return;
    const QString current = m_texts.value(field).trimmed();
    QList<NvValueEntry> entries;
    for (const LookupValue& value : NvLookup::lookupWithCurrent(m_lookups.value(field), current))
        entries.append(NvValueEntry{value.code, value.description});
    list->setEntries(entries);
    list->setValue(current.isEmpty() ? QVariant() : QVariant(current));
    if (m_busy) {
        list->setChangeCallback({});
    } else {
        list->setChangeCallback([this, field](const QVariant& value) {
            m_texts.insert(field, value.toString());
            refreshLookup(field);
        });
    }
}

void CatalogFormDialog::refresh() {
    for (int i = 0; i < m_tabButtons.size(); ++i) {
        m_tabButtons.at(i)->setChecked(i == m_tab);
        m_tabButtons.at(i)->setProperty("variant", i == m_tab ? QString() : QStringLiteral("text"));
        m_tabButtons.at(i)->style()->unpolish(m_tabButtons.at(i));
        m_tabButtons.at(i)->style()->polish(m_tabButtons.at(i));
    }
    for (auto it = m_sections.cbegin(); it != m_sections.cend(); ++it)
        it.value().frame->setVisible(it.key() == m_tab);
    const bool recordTab = m_tab == Ficha || m_tab == Complemento || m_tab == Comissoes;
    m_save->setVisible(recordTab);
    m_assistant->setVisible(recordTab);
    m_back->setEnabled(!m_busy);
    m_save->setEnabled(!m_busy);
    m_assistant->setEnabled(!m_busy);
    for (QCheckBox* box : m_checks)
        box->setEnabled(!m_busy);
    if (m_color)
        m_color->setBusy(m_busy);
    for (auto it = m_lookupEditors.cbegin(); it != m_lookupEditors.cend(); ++it)
        refreshLookup(it.key());
    if (m_order) {
        m_order->setValue(QString::number(CatalogArticleRecord::orderChoice(m_texts.value(u"Ordem"))));
        if (m_busy)
            m_order->setChangeCallback({});
        else
            m_order->setChangeCallback([this](const QVariant& value) {
                m_texts.insert(QStringLiteral("Ordem"), value.toString());
            });
    }
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
}

QString CatalogFormDialog::reference() const { return m_texts.value(u"Referencia").trimmed(); }

void CatalogFormDialog::selectTab(int tab) {
    if (tab < 0 || tab >= tabTitles().size())
        return;
    const int old = m_tab;
    m_tab = tab;
    const auto links = [](int index) { return index == Componentes || index == Compativeis; };
    const CatalogLinkKind kind = tab == Componentes ? CatalogLinkKind::component : CatalogLinkKind::compatible;
    if (links(old) && links(tab) && m_panel) {
        // A direct move between the two links tabs keeps the panel and changes its kind.
        auto* panel = static_cast<CatalogLinksPanel*>(m_panel.data());
        panel->setReference(reference());
        panel->setKind(kind);
    } else if (old != tab) {
        delete m_panel.data();
        const CatalogExecute execute = CatalogFormSteps::panelChannel(m_service, m_session);
        const CatalogSearch search = CatalogFormSteps::articleSearch(m_service, m_session);
        switch (tab) {
            case Precos:
                m_panel = new CatalogPricesPanel(reference(), execute, this);
                break;
            case Componentes:
            case Compativeis:
                m_panel = new CatalogLinksPanel(kind, reference(), search, execute, this);
                break;
            case Industrializacao:
                m_panel = new CatalogIndustryPanel(reference(), search, execute, this);
                break;
            case Lingua:
                m_panel = new CatalogLanguagePanel(reference(), execute, this);
                break;
            default:
                break;
        }
        if (m_panel)
            m_content->addWidget(m_panel);
    }
    refresh();
}

Row CatalogFormDialog::values() const { return CatalogArticleRecord::values(m_texts, m_flags); }

bool CatalogFormDialog::checkRequired() {
    bool passed = true;
    for (auto it = m_required.cbegin(); it != m_required.cend(); ++it) {
        const QString error = CatalogArticleRecord::requiredError(m_texts.value(it.key()));
        it.value()->setText(error);
        passed = passed && error.isEmpty();
    }
    return passed;
}

QCoro::Task<void> CatalogFormDialog::save() {
    if (m_busy)
        co_return;
    QPointer<CatalogFormDialog> self(this);
    // The code and the description are checked whatever the tab on screen.
    if (!checkRequired()) {
        selectTab(Ficha);
        emit saveFinished();
        co_return;
    }
    m_busy = true;
    m_error.clear();
    refresh();
    QString failure;
    try {
        QCoro::Task<Row> saving = m_request.callbacks.save(values());
        co_await saving;
    } catch (const std::exception&) {
        // A save without a reply may have been done: the text says what to check first.
        failure = WriteOutcome::failureText(std::current_exception(), QStringLiteral("Consulte o artigo na lista antes de repetir."));
    }
    if (!self)
        co_return;
    m_busy = false;
    m_error = failure;
    refresh();
    emit saveFinished();
}

QCoro::Task<void> CatalogFormDialog::loadLookups() {
    QPointer<CatalogFormDialog> self(this);
    QCoro::Task<QHash<QString, QList<LookupValue>>> reading = CatalogFormSteps::articleLookups(m_service, m_session);
    QHash<QString, QList<LookupValue>> loaded = co_await reading;
    if (!self)
        co_return;
    m_lookups = std::move(loaded);
    m_lookupsLoaded = true;
    refresh();
    emit lookupsFinished();
}
