#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "models/lookup_value.h"
#include "screens/workspace/catalog/catalog_panel_frame.h"
#include "screens/workspace/workspace_record_form.h"
#include "services/erp/catalog/catalog_article_editors.h"
#include "services/norvane_session.h"
#include "services/row.h"

class CatalogColorField;
class NorvaneService;
class NvValueList;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

// The article form the workspace shows in place of the catalogue's list: eight tabs, three
// of them ("Ficha", "Complemento", "Comissões") over the article record, five over its
// panels (prices, components, industrialisation, compatible articles, translations). Its
// look-ups, the article search and the panels' requests are the steps of CatalogFormSteps
// through the workspace's client and session; the save and the close go through the
// workspace's callbacks. A failed save is shown under the buttons; the required code and
// description are checked on every save, whatever the tab.
class CatalogFormDialog : public QWidget {
    Q_OBJECT

public:
    enum Tab { Ficha, Complemento, Precos, Componentes, Industrializacao, Compativeis, Comissoes, Lingua };
    static const QStringList& tabTitles();

    CatalogFormDialog(const WorkspaceRecordRequest& request, QPointer<NorvaneService> service, NorvaneSession session,
                      QWidget* parent = nullptr);
    ~CatalogFormDialog() override;

    int selectedTab() const { return m_tab; }
    void selectTab(int tab);
    bool isBusy() const { return m_busy; }
    bool lookupsLoaded() const { return m_lookupsLoaded; }
    QString errorText() const { return m_error; }

    // The field's current text and flag.
    QString text(const QString& field) const { return m_texts.value(field); }
    bool flag(const QString& name) const { return m_flags.value(name); }
    // The values a save sends: the 66 fields trimmed, then the 9 flags as "1"/"0".
    Row values() const;
    // The reference handed to the panels: the code's text, trimmed.
    QString reference() const;
    CatalogPanelFrame* panel() const { return m_panel; }

    // "SALVAR".
    QCoro::Task<void> save();

signals:
    void lookupsFinished();
    void saveFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Sized {
        QWidget* widget;
        CatalogWidthRule rule;
        int fixed;
        int alternative;
    };
    struct Section {
        QWidget* frame = nullptr;
        QList<QWidget*> groups;
        QList<Sized> editors;
        int gap = 12;
        int columns = 0;
    };

    QWidget* buildSection(int tab);
    QWidget* editorFor(Section& section, const CatalogEditorSpec& spec);
    QWidget* textEditor(const QString& field, const QString& label, bool required, bool readOnly, bool numeric);
    NvValueList* lookupEditor(const QString& field, const QString& label);
    QCheckBox* flagEditor(const QString& name);
    void layoutSections();
    int widthFor(const Sized& sized, int available, int group) const;
    bool checkRequired();
    void refresh();
    void refreshLookup(const QString& field);
    QCoro::Task<void> loadLookups();

    WorkspaceRecordRequest m_request;
    QPointer<NorvaneService> m_service;
    NorvaneSession m_session;
    Row m_texts;
    QHash<QString, bool> m_flags;
    QHash<QString, QList<LookupValue>> m_lookups;
    bool m_lookupsLoaded = false;
    int m_tab = Ficha;
    bool m_busy = false;
    QString m_error;

    QList<QPushButton*> m_tabButtons;
    QVBoxLayout* m_content = nullptr;
    QHash<int, Section> m_sections;
    QPointer<CatalogPanelFrame> m_panel;
    QHash<QString, QLineEdit*> m_edits;
    QPlainTextEdit* m_notes = nullptr;
    QHash<QString, QLabel*> m_required;
    QHash<QString, NvValueList*> m_lookupEditors;
    NvValueList* m_order = nullptr;
    QList<QCheckBox*> m_checks;
    CatalogColorField* m_color = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_assistant = nullptr;
    QLabel* m_errorLabel = nullptr;
};
