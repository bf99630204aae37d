#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "pos/screen/classic/classic_brand.h"
#include "pos/services/till/classic_ticket_line.h"

class ClassicButton;
class ClassicCanvas;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// The page an entry-only terminal shows once it has committed an entry: a header bar with
// the brand, the position and the user, the committed lines, and a button for the next
// entry, which closes the page.
class ClassicEntryReviewScreen : public QWidget {
    Q_OBJECT

public:
    ClassicEntryReviewScreen(const QString& position, const QString& user, bool isCard,
                             const QList<ClassicTicketLine>& lines,
                             ClassicBrand brand, QWidget* parent = nullptr);

    // "Mesa 12 · Entrada registada", "Comanda 7 · ...".
    QString title() const;
    ClassicCanvas* canvas() const { return m_canvas; }
    ClassicButton* newEntryButton() const { return m_newEntry; }
    // The rows of the list, in order.
    QList<QWidget*> rows() const { return m_rows; }

signals:
    // The new-entry button was tapped (the page is then closed on its page stack).
    void newEntryRequested();

private:
    void buildRows();
    void applyScale(double scale);

    QString m_position;
    QString m_user;
    bool m_isCard;
    QList<ClassicTicketLine> m_lines;  // the committed lines, as the ticket panel shows them
    ClassicBrand m_brand;

    ClassicCanvas* m_canvas;
    QWidget* m_header;
    QWidget* m_brandArea;
    QLabel* m_title;
    QLabel* m_userLabel;
    QScrollArea* m_list;
    QWidget* m_listBody;
    QVBoxLayout* m_listLayout;
    QList<QWidget*> m_rows;
    QList<QLabel*> m_quantities;
    QList<QLabel*> m_descriptions;
    QList<QLabel*> m_details;
    ClassicButton* m_newEntry;
};
