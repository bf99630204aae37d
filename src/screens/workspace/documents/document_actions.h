#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <utility>

class QPushButton;

// The action bar of an open document, at the right end (wrapping on a narrow window):
// the two top tabs "DOCUMENTOS" and "DADOS COMPLEMENTARES", "VOLTAR", "GRAVAR",
// "ANULAR", "FINALIZAR" and, for a closed document, "A4". The form wires the buttons
// and sets what they allow.
class DocumentActions : public QWidget {
    Q_OBJECT

public:
    explicit DocumentActions(QWidget* parent = nullptr);

    using Tabs = QList<std::pair<QPushButton*, int>>;
    // A tab button of `index` ("documentTab<index>"), also for the complementary tab bar.
    static QPushButton* tabButton(const QString& label, int index);
    // Fills the button of the selected tab, outlines the others.
    static void markTabs(const Tabs& tabs, int tab);
    // The selected tab and what the document's state allows: "ANULAR" while the commands
    // may run and the state takes a cancel, "FINALIZAR" while it can be saved, "A4" for a
    // closed document; a refused button tells why in its tooltip.
    void showState(int tab, const QString& state, bool busy, bool commandsEnabled, bool canSave);

    QPushButton* closeButton() const { return m_close; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* finishButton() const { return m_finish; }
    QPushButton* printButton() const { return m_print; }

signals:
    void tabChosen(int tab);

private:
    Tabs m_tabs;
    QPushButton* m_close = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_finish = nullptr;
    QPushButton* m_print = nullptr;
};
