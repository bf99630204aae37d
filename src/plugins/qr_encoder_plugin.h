#pragma once

#include <QByteArray>
#include <QVector>
#include <QtPlugin>

// The interface of the QR plugin (module "norvane_qr"), which holds the QR encoder so that
// the program loads its library only when it first draws or prints a document's code.
class QrEncoderPlugin {
public:
    virtual ~QrEncoderPlugin() = default;

    // The symbol of `bytes` in byte mode at error correction level M, in the smallest version
    // that holds them: its modules row by row (1 dark, 0 light) and `width` modules a side.
    // False when the bytes do not fit a QR symbol.
    virtual bool encode(const QByteArray& bytes, int* width, QVector<quint8>* modules) = 0;
};

#define NORVANE_QR_ENCODER_PLUGIN_IID "org.norvane.QrEncoderPlugin/1.0"
Q_DECLARE_INTERFACE(QrEncoderPlugin, NORVANE_QR_ENCODER_PLUGIN_IID)
