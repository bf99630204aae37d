#pragma once

#include <QByteArray>
#include <QString>
#include <QtPlugin>
#include <chrono>

// One message to hand to an SMTP server: where, as whom, and the whole MIME text. The
// sender clears nothing; whoever fills it overwrites the password when done.
struct SmtpMessage {
    QByteArray url;  // smtp://host:port (STARTTLS required) or smtps://host:port
    QByteArray user;
    QByteArray password;
    QByteArray from;       // <address>
    QByteArray recipient;  // <address>
    QByteArray message;
    QByteArray authorities;  // PEM of the trusted certificate authorities
    std::chrono::milliseconds connect{15000};
    std::chrono::milliseconds response{30000};  // each command's answer
    std::chrono::milliseconds total{120000};
};

// The interface of the e-mail plugin (module "norvane_mail"), which holds the SMTP client so
// that the program loads its library only when it first sends a document.
class MailSenderPlugin {
public:
    virtual ~MailSenderPlugin() = default;

    // Sends the message and blocks until the server took it or refused it: empty when it
    // was accepted, else what went wrong (never the login's values). Safe to call from any
    // thread, one message at a time per call.
    virtual QString send(const SmtpMessage& message) = 0;
};

#define NORVANE_MAIL_SENDER_PLUGIN_IID "org.norvane.MailSenderPlugin/1.0"
Q_DECLARE_INTERFACE(MailSenderPlugin, NORVANE_MAIL_SENDER_PLUGIN_IID)
