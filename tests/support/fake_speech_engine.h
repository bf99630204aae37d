#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "pos/services/speech/pos_speech_engine.h"

// A scripted text-to-speech service: it reports the voices it is given, fails where told,
// and records every call in order ("awaitCompletion(true)", "volume(1)",
// "language(pt-PT)", "voice(Name|pt-PT)", "speak(text)", "stop", "voices").
// Listing, setting the language and speaking can be held until released, to look at a
// screen in between.
class FakeSpeechEngine : public QObject, public PosSpeechEngine {
    Q_OBJECT

public:
    static QVariantMap voice(const QString& name, const QString& locale);

    QVariantList installedVoices;
    bool failVoices = false;
    bool failLanguage = false;
    bool failVoice = false;
    bool failSpeak = false;
    bool holdVoices = false;
    bool holdLanguage = false;
    bool holdSpeech = false;

    QStringList calls;
    QStringList spoken;
    QStringList languages;
    QStringList voicesSet;  // "name|locale"
    bool awaitCompletion = false;
    double volume = -1;
    int voiceRequests = 0;
    int stops = 0;

    // Lets held voices() calls go on: all of them, or only the one with that number
    // (voiceRequests counted when it was made, from 1).
    void releaseVoices(int request = -1) { emit voicesReleased(request); }
    // Lets every held setLanguage() go on.
    void releaseLanguage() { emit languageReleased(); }
    // Lets every held speak() go on.
    void releaseSpeech() { emit speechReleased(); }

    QCoro::Task<QVariantList> voices() override;
    QCoro::Task<void> setLanguage(QString code) override;
    QCoro::Task<void> setVoice(QString name, QString locale) override;
    QCoro::Task<void> setAwaitSpeakCompletion(bool await) override;
    QCoro::Task<void> setVolume(double volume) override;
    QCoro::Task<void> speak(QString text) override;
    QCoro::Task<void> stop() override;

signals:
    void voicesReleased(int request);
    void languageReleased();
    void speechReleased();
};
