/*
 * Keeps one fixed table of subjects and picks from it by access level. allowed turns the level
 * into codes and looks each one up in the table, and startCode builds on allowed and
 * isAdministrator. Levels are matched as exact text, so "00" or " 0" gets no more than "Geral".
 */
#include "services/assistant/nv_ai_modules.h"

const QList<NvAiModule>& NvAiModule::all() {
    // Built once, on the first call, so the reference handed out stays valid.
    static const QList<NvAiModule> modules{
        {QStringLiteral("Administrador"), QStringLiteral("Administrador")},
        {QStringLiteral("Administrativo"), QStringLiteral("Administrativo")},
        {QStringLiteral("Geral"), QStringLiteral("Geral")},
        {QStringLiteral("Clientes"), QStringLiteral("Clientes")},
        {QStringLiteral("ERP"), QStringLiteral("ERP")},
        {QStringLiteral("BMP"), QStringLiteral("BMP")},
        {QStringLiteral("T"), QStringLiteral("de Transportes")},
        {QStringLiteral("CRM"), QStringLiteral("CRM")},
        {QStringLiteral("BI"), QStringLiteral("BI")},
        {QStringLiteral("Kanban"), QStringLiteral("Kanban")},
        {QStringLiteral("Projectos"), QStringLiteral("Projectos")},
        {QStringLiteral("Reparacoes"), QStringLiteral("Reparações")},
        {QStringLiteral("EDI"), QStringLiteral("EDI")},
        {QStringLiteral("LM"), QStringLiteral("de Leroy Merlin")},
        {QStringLiteral("MM"), QStringLiteral("de Madeira e Madeira")},
        {QStringLiteral("WC"), QStringLiteral("WooCommerce")},
        {QStringLiteral("C"), QStringLiteral("de Control Geral")},
        {QStringLiteral("K"), QStringLiteral("de Controlo Empresa")},
        {QStringLiteral("D"), QStringLiteral("de Desporto")},
        {QStringLiteral("R"), QStringLiteral("de Reciclagem")},
        {QStringLiteral("O"), QStringLiteral("de Ocorrências")}};
    return modules;
}

QList<NvAiModule> NvAiModule::allowed(const QString& level) {
    if (level == u"0")
        return all();
    QStringList codes;
    if (level == u"1")
        codes = {QStringLiteral("Administrador"), QStringLiteral("Administrativo"), QStringLiteral("Geral"),
                 QStringLiteral("Clientes")};
    else if (level == u"2")
        codes = {QStringLiteral("Administrativo"), QStringLiteral("Clientes"), QStringLiteral("Geral")};
    else
        codes = {QStringLiteral("Geral")};
    QList<NvAiModule> modules;
    // Going through the codes first gives their order, not the table's: level "2" gets "Clientes"
    // before "Geral". A code that the table lacks would be dropped silently.
    for (const QString& code : codes) {
        for (const NvAiModule& module : all()) {
            if (module.code == code)
                modules.append(module);
        }
    }
    return modules;
}

bool NvAiModule::isAdministrator(const QString& level) { return level == u"0"; }

QString NvAiModule::startCode(const QString& level) {
    // constFirst needs a non-empty list, which each branch of allowed provides: "1" starts with
    // "Administrador", "2" with "Administrativo", the rest with "Geral".
    return isAdministrator(level) ? QStringLiteral("O") : allowed(level).constFirst().code;
}
