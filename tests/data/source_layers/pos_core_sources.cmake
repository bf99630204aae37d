set(NORVANE_POS_CORE_SOURCES
    pos/functions/shared_functions.h
    pos/models/global_data.h
    pos/services/speech/pos_speech_engine.h
    pos/services/speech/speech_engine_plugin.h
    pos/services/tickets/ticket_store.h
)
