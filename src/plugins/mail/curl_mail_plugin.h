#pragma once

#include <QObject>

#include "plugins/mail_sender_plugin.h"

// The e-mail plugin: SMTP through libcurl, TLS always on and verified.
class CurlMailPlugin : public QObject, public MailSenderPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID NORVANE_MAIL_SENDER_PLUGIN_IID)
    Q_INTERFACES(MailSenderPlugin)

public:
    QString send(const SmtpMessage& message) override;
};
