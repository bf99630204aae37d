#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "pos/models/linha_pos.h"
#include "pos/models/pos_partial_close_line.h"
#include "pos/services/texts/pos_text.h"
#include "pos/services/till/pos_partial_close_selection.h"

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// The choice of the quantities of a partial close: one card per line that can be part of
// one, with minus and plus, the chosen amount, what stays open and the number of chosen
// lines above them, and "Continuar para pagamento" below. Nothing is sent from here:
// the chosen lines go back to the payment screen; going back gives none.
class PosPartialCloseScreen : public QWidget {
    Q_OBJECT

public:
    PosPartialCloseScreen(QString reference, QList<LinhaPos> lines, QWidget* parent = nullptr);
    ~PosPartialCloseScreen() override;

    // Shows the screen over `owner` and gives the chosen lines, or none when the user went
    // back (or the owner went away).
    static QCoro::Task<std::optional<QList<PosPartialCloseLine>>> choose(QPointer<QWidget> owner, QString reference,
                                                                          QList<LinhaPos> lines);

    const PosPartialCloseSelection& selection() const { return m_selection; }
    const std::optional<QList<PosPartialCloseLine>>& result() const { return m_result; }
    // The minus or plus button of a counting line.
    QToolButton* stepButton(int row, int step) const;
    QPushButton* continueButton() const { return m_continue; }

signals:
    void finished();

private:
    void change(int row, int step);
    void rebuild();
    void finish(bool accepted);

    PosText m_text;
    QString m_reference;
    PosPartialCloseSelection m_selection;
    std::optional<QList<PosPartialCloseLine>> m_result;
    bool m_finished = false;
    QLabel* m_chosenAmount = nullptr;
    QLabel* m_leftOpen = nullptr;
    QLabel* m_chosenLines = nullptr;
    QList<QWidget*> m_cards;
    QList<QLabel*> m_chosenLabels;
    QList<QToolButton*> m_minus;
    QList<QToolButton*> m_plus;
    QPushButton* m_continue = nullptr;
};
