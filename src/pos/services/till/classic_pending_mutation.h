#pragma once

#include <QString>

#include "pos/models/classic_article.h"

// What the till knows when an article is tapped, as the ordering screen and the actions
// hand it over.
struct ClassicLineChangeInput {
    ClassicArticle article;
    QString activeMesa;     // the table or order card in hand (empty: none)
    QString positionText;   // the position typed on the ordering screen
    QString operation;      // "I" (insert) or "E" (delete)
    QString quantityText;   // the keypad's fields, as typed
    QString valueText;
    QString discountText;
    bool orderCard = false;  // the terminal takes order-card numbers
    bool entryOnly = false;  // the terminal keeps its lines in the temporary entry store
    QString documentType;    // of the company's tickets: tells the open ticket when the change is read back
};

// One line change waiting to be sent: every value is fixed at the tap, so a change made
// for one table still goes to that table when another one has been chosen since.
struct ClassicPendingMutation {
    ClassicArticle article;   // its code is the reference sent
    QString mesa;             // the table or order card of the tap
    QString operation;        // "I" or "E"
    int quantity = 1;         // whole, at least 1
    QString price;            // two decimals and a decimal point, or "0"
    QString discount;         // the keypad's text with points for commas, or "0"
    QString positionCode;     // "-1" on the order-card terminals, else "00"
    QString contractVersion;  // of "POS.Insert": "2.0" on the order-card terminals, else "1.0"
    bool entryOnly = false;
    QString documentType;     // of the company's tickets (the till's, at the tap)

    // The change of a tap. Without a table, an order-card terminal takes the card number
    // from the position text (classicCommandCode); the change's `mesa` is then that card,
    // which the till takes as its own. Throws PosStateError "Selecione a mesa ou
    // comanda." when there is still no table or card, and "O contrato SOAP atual aceita
    // quantidades inteiras positivas." when the quantity field (1 when empty) is not a
    // whole number above zero; nothing is made then.
    static ClassicPendingMutation make(const ClassicLineChangeInput& input);

    friend bool operator==(const ClassicPendingMutation&, const ClassicPendingMutation&) = default;
};
