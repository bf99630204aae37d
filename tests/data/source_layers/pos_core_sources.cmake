set(NORVANE_POS_CORE_SOURCES
    plugins/speech_engine_plugin.h
    pos/models/global_data.h
    pos/services/speech/pos_speech_engine.h
)
