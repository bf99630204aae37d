#include "pos/services/speech/speech_engine_plugin.h"
