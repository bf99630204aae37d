#pragma once

#include <QList>
#include <QString>

// The assistant's subjects ("Tema") and who may choose them: an administrator (level
// "0") any of them, the other levels a few, everyone else "Geral".
struct NvAiModule {
    QString code;
    QString label;

    // Every subject, in the order an administrator is offered them.
    static const QList<NvAiModule>& all();
    // The subjects of an access level, compared exactly.
    static QList<NvAiModule> allowed(const QString& level);
    static bool isAdministrator(const QString& level);
    // The subject a conversation starts with: "O" for an administrator, else the first
    // allowed one.
    static QString startCode(const QString& level);
};
