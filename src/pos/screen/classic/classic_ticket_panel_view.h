#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "pos/services/texts/pos_text.h"
#include "pos/services/till/classic_ticket_panel.h"
#include "pos/services/till/classic_unconfirmed_line.h"
#include "services/decimal.h"

class QScrollArea;

// The ticket panel of the ordering screen, on the canvas from (0, 200), 280 by 400 units:
// the total, the column heads, the scrolling list of the ticket's lines and the sums
// (right under the heads when there is no line, at the bottom otherwise). It follows the
// till's published panel by itself, without the rest of the screen being redrawn. A tap
// on a line highlights every line of that reference. A line change left unconfirmed marks
// the lines of its article, or shows the article in a marked row of its own when the
// ticket holds none of it.
class ClassicTicketPanelView : public QWidget {
    Q_OBJECT

public:
    static constexpr double kTop = 200.0;

    ClassicTicketPanelView(ClassicTicketPanel* panel, PosText text, QWidget* parent = nullptr);

    // Two decimals with a decimal comma and no thousands separator; none gives "".
    static QString money(const std::optional<Money>& value);

    const ClassicTicketPanelData& data() const { return m_data; }
    std::optional<QString> selectedReference() const { return m_selected; }
    void setSelectedReference(std::optional<QString> reference);
    // The words of the panel in the language of `text`.
    void setText(PosText text);
    // The article of a line change left unconfirmed (none: nothing marked).
    void setUnconfirmed(std::optional<ClassicUnconfirmedLine> line);
    const std::optional<ClassicUnconfirmedLine>& unconfirmed() const { return m_unconfirmed; }
    // The references of the lines drawn as unconfirmed, and whether the article has a
    // marked row of its own under the lines.
    QStringList markedReferences() const;
    bool showsUnconfirmedRow() const;
    // The line list, for the tests: its rows' "number. description" texts.
    QStringList lineTexts() const;
    QWidget* linesArea() const;
    // Where the totals block starts, in canvas units below the panel's top.
    double totalsTop() const;

signals:
    void lineSelected(const QString& reference);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Lines;

    void showData(const ClassicTicketPanelData& data);
    void relayout();

    QPointer<ClassicTicketPanel> m_panel;
    PosText m_text;
    ClassicTicketPanelData m_data;
    std::optional<QString> m_selected;
    std::optional<ClassicUnconfirmedLine> m_unconfirmed;
    QScrollArea* m_scroll;
    Lines* m_lines;
};
