#pragma once

#include <QString>
#include <QStringView>

// The SOAP 1.1 envelopes of the back-office requests and the two ways their values are
// escaped, kept side by side because they differ on purpose: the ERP client, the POS
// requests and the POS contracts each write the envelope their peer was built against.
//
// Forms, every one written on a single line around one operation element ("Access", "NV",
// "Mob") whose default namespace is the service namespace:
//   erp         the XML declaration, then an envelope declaring the soap prefix only
//               (the ERP client's "Access" and "NV");
//   posFull     the XML declaration, then an envelope declaring xsi, xsd and soap
//               (the POS requests, the POS "NV" requests and the ticket close);
//   posCompact  no declaration, an envelope declaring the soap prefix only
//               (the ticket edit, the echo contracts and the layout reads).
//
// Escapes of a value:
//   xmlText     "&" "<" ">" the double quote and the apostrophe, as &amp; &lt; &gt; &quot;
//               &apos;, "&" first; other characters as they are. The ERP client's rule, also
//               that of the POS requests, the POS "NV" requests and the ticket close and
//               partial close.
//   compactText "&" and "<" as &amp; and &lt;, the ">" of "]]>" as &gt;, and the control
//               characters U+007F-U+0084 and U+0086-U+009F as "&#x<upper-case hex>;"; a lone
//               ">" and quotes stay. The rule of the echo contracts and the layout reads.
// Both rules drop what XML 1.0 cannot carry in any form: U+0000-U+001F but tab, line feed
// and carriage return, U+FFFE, U+FFFF and a surrogate without its pair.
//   compactAttribute  compactText, and every double quote as &quot; (their ComId).
class SoapEnvelope {
public:
    enum class Form { erp, posFull, posCompact };
    enum class Escape { xmlText, compactText, compactAttribute };

    // The envelope around `content`, which is placed without change (it must be
    // well-formed XML already).
    static QString wrap(Form form, QStringView operation, QStringView content);

    static QString escape(Escape rule, QStringView text);
    static void appendEscaped(QString& out, Escape rule, QStringView text);

private:
    SoapEnvelope() = delete;
};
