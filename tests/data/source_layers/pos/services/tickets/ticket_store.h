#pragma once

#include "pos/services/speech/pos_speech_engine.h"
