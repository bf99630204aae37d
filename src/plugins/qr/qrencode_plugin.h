#pragma once

#include <QObject>

#include "plugins/qr_encoder_plugin.h"

// The QR plugin: symbols made by libqrencode.
class QrencodePlugin : public QObject, public QrEncoderPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID NORVANE_QR_ENCODER_PLUGIN_IID)
    Q_INTERFACES(QrEncoderPlugin)

public:
    bool encode(const QByteArray& bytes, int* width, QVector<quint8>* modules) override;
};
