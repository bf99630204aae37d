#pragma once

#include <QString>
#include <QUrl>
#include <optional>

class NorvaneSession;

// The POS session record: who is logged in, for which company, in which language, with
// which rights and to which back-office address the POS talks. Made once per POS page by
// posDataFromSession and handed to the till and to every POS request. The record never
// changes after it is made; copies are cheap.
struct GlobalData {
    QString companyCode;     // the session's company code
    QString sessionId;       // the back-office session id
    QString languageCode;    // the session's language code ("PT" when the access row had none)
    QString companyCountry;  // access row "Pais"
    QString userName;        // the session's user
    QString userLevel;       // access row "Nivel"
    QString companyName;     // the session's company description
    QString imageBasePath;   // access row "Caminho": base of relative article image paths
    QString headerText;      // access row "Cabecalho", "Cabeçalho", "Empresa_Cabecalho"
    QString posFlag;         // access row "POS", "Pos", "TPV", "Tpv"
    QString sellerCode;      // access row "Vendedor", "Vendeddor"
    QString spare;           // always empty; nothing reads it
    QString apiUrl;          // the back-office address of every POS request, as text
    // That address as the POS requests use it, made once with the record
    // (ServiceAddress::ofText); nothing when the text is blank or unusable, and the
    // requests then go to the configured address.
    std::optional<QUrl> endpoint;

    bool operator==(const GlobalData& other) const = default;
};

// Gives the record its back-office address: `apiUrl` the text, `endpoint` the address the
// POS requests go to, made of it here once.
void setPosAddress(GlobalData& data, const QString& address);

// The record of a login session for a POS page. `address` is the address of the ERP client
// the workspace uses. A field read from the access row takes the trimmed value of the first
// of its keys (matched exactly, case included) whose value is not blank, else the empty text.
GlobalData posDataFromSession(const NorvaneSession& session, const QUrl& address);
