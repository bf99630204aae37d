set(NORVANE_POS_CORE_SOURCES
    pos/models/global_data.h
    pos/services/speech/pos_speech_engine.h
    pos/services/speech/speech_engine_plugin.h
)
