#pragma once

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "pos/models/classic_article.h"
#include "pos/models/classic_category.h"
#include "pos/screen/classic/classic_brand.h"
#include "pos/services/texts/pos_text.h"
#include "pos/services/till/classic_field.h"
#include "pos/services/till/classic_keypad.h"

class ClassicArticleButton;
class ClassicButton;
class ClassicCanvas;
class ClassicCanvasLabel;
class ClassicKeypadKeys;
class ClassicTicketPanel;
class ClassicTicketPanelView;
class ClockTimer;
class QLineEdit;

// What the till hands the ordering screen at each redraw.
struct ClassicPosScreenState {
    QList<ClassicArticle> articles;
    QList<ClassicCategory> categories;
    QString imageScope;  // image base path "|" company code
    QString activeMesa;  // blank while no table or card is chosen
    QString user;
    QString entityLabel;
    QString entityNameLabel;
    bool busy = false;
    bool mesaZero = false;
    bool entryOnly = false;
    QString positionLabel = QStringLiteral("Posição");  // or "Comanda"
    bool choosesPosition = false;  // a tap on the position opens the table selector
    bool editsVat = false;         // the customer box edits the ticket's tax number
    bool takesPosition = true;     // a typed card number is handed to the till
    QString operation = QStringLiteral("I");
    QString position = QStringLiteral("00");
    std::optional<QString> errorText;
    std::optional<QDateTime> ticketOpenedAt;
    ClassicBrand brand = ClassicBrand::trelmo;
};

// The till's ordering screen on the 970 by 600 canvas: the brand and the user, the four
// keypad fields, the function buttons, the clock, the position, the customer box, the
// waiting time, the ticket panel, the number keys, the category grid and the article
// grid with their pages. It holds no ticket data: what it shows comes in with setState(),
// and every business step goes out through its signals, which the till handles without
// the screen waiting. It owns the keypad, the current category, the pages of both grids,
// the position being typed, the highlighted line, the field message and the clock.
//
// While busy the function buttons, number keys, page and category buttons and the
// position controls do nothing; the article buttons stay active (the till queues or
// refuses their taps), as do the keypad fields and the reference field.
class ClassicPosScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kFieldMessageTime{1400};

    ClassicPosScreen(ClassicTicketPanel* ticketPanel, PosText text, QWidget* parent = nullptr);
    ~ClassicPosScreen() override;

    // New arguments from the till. A new position empties the keypad and the highlight.
    void setState(const ClassicPosScreenState& state);
    // Shows the screen's own words in the language of `text` from now on.
    void setText(PosText text);
    const PosText& text() const { return m_text; }
    const ClassicPosScreenState& state() const { return m_state; }

    ClassicKeypad* keypad() const { return m_keypad; }
    // Builds the article buttons again, so that their pictures load anew (after the
    // image cache was emptied).
    void reloadArticleImages();
    ClassicCanvas* canvas() const { return m_canvas; }
    ClassicTicketPanelView* ticketPanelView() const { return m_panel; }
    const QString& position() const { return m_position; }
    const QString& categoryCode() const { return m_categoryCode; }
    int categoryPage() const { return m_categoryPage; }
    int articlePage() const { return m_articlePage; }
    const std::optional<QString>& fieldMessage() const { return m_fieldMessage; }
    QString clockText() const;
    QString waitingText() const;

    // Elapsed time as "mm:ss" under an hour, else "hh:mm:ss"; "" without a start.
    static QString formatWaitTime(const std::optional<QDateTime>& openedAt, const QDateTime& now);

signals:
    void insertRequested(const ClassicArticle& article, ClassicKeypad* keypad, const QString& position);
    void actionRequested(const QString& action, ClassicKeypad* keypad, const QString& position);
    void categoryRequested(const QString& code);
    void positionRequested(const QString& position);
    void choosePositionRequested();
    void editVatRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void action(const QString& name);
    void selectField(ClassicField field, bool select = true);
    void setPositionText(const QString& text, bool notify = false);
    void tick();
    void refreshKeypad();
    void redraw();
    void drawFunctionButtons();
    void drawCategories();
    void drawArticles();
    void drawPosition();
    void chooseCategory(ClassicCategory category);
    bool typingCommand() const;

    PosText m_text;
    ClassicPosScreenState m_state;
    ClassicKeypad* m_keypad;
    ClassicCanvas* m_canvas;
    ClassicTicketPanelView* m_panel;
    ClassicKeypadKeys* m_keys = nullptr;
    QString m_position = QStringLiteral("00");
    QString m_categoryCode;
    int m_categoryPage = 0;
    int m_articlePage = 0;
    std::optional<QString> m_fieldMessage;
    QDateTime m_now;
    ClockTimer* m_clockTimer;
    ClockTimer* m_messageTimer;

    QPointer<QWidget> m_brandHeader;
    std::optional<ClassicBrand> m_shownBrand;
    bool m_started = false;
    ClassicCanvasLabel* m_user = nullptr;
    QList<ClassicButton*> m_fieldLabels;
    QList<QWidget*> m_fieldValues;
    QLineEdit* m_reference = nullptr;
    ClassicCanvasLabel* m_message = nullptr;
    QList<ClassicButton*> m_functions;
    ClassicCanvasLabel* m_clock = nullptr;
    ClassicCanvasLabel* m_date = nullptr;
    ClassicCanvasLabel* m_positionLabel = nullptr;
    ClassicButton* m_choosePosition = nullptr;
    QLineEdit* m_commandInput = nullptr;
    ClassicButton* m_customer = nullptr;
    ClassicCanvasLabel* m_customerName = nullptr;
    ClassicCanvasLabel* m_waiting = nullptr;
    ClassicCanvasLabel* m_error = nullptr;
    QList<ClassicButton*> m_categorySlots;
    QList<QPointer<ClassicButton>> m_articleSlots;
    QStringList m_articleIds;
};
